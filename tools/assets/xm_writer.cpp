/*
 * Serialises a song held in memory into the bytes of an XM module. WriteXm asks Storable first,
 * because the writers below store counts and orders in fixed-width fields without testing them
 * again. It then appends the header, the patterns and the instruments to one Out buffer, in that
 * order. Positions are never patched afterwards, so each size has to be known before the data it
 * describes is written.
 */
#include "assets/xm_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// 4 bytes for this size itself, 16 for the eight 16-bit fields after it and 256 for the order
// table.
constexpr size_t kHeaderSize = 276;              // counted from offset 60, as trackers write it
// Must equal what WriteInstrument emits before the sample length: 4 + 22 + 1 + 2 + 4 + 96 + 96 +
// 10 + 4 + 2 + 22 = 263.
constexpr uint32_t kInstrumentHeaderSize = 263;  // with a sample: up to the sample headers
// 4 + 22 + 1 + 2: the fields up to and including the sample count.
constexpr uint32_t kEmptyInstrumentSize = 29;
constexpr uint32_t kSampleHeaderSize = 40;

class Out {
 public:
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  // Low byte first, as the format wants: 0x0104 goes out as 04 01. U8 drops the higher bits, so no
  // masking is needed.
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  // Fills the field exactly: a short text is padded with zeros, a long one is cut, and one that
  // fills the field has no terminator.
  void Text(const std::string& s, size_t field) {
    for (size_t i = 0; i < field; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  std::vector<uint8_t> bytes;
};

bool Storable(const XmSong& song) {
  if (song.orders.empty() || song.orders.size() > 256) return false;
  if (song.channels < 1 || song.channels > 32 || song.patterns.size() > 256) return false;
  if (song.instruments.size() > 128) return false;
  for (uint8_t order : song.orders) {
    // With no patterns even order 0 fails here, so a song that passes has at least one pattern.
    if (order >= song.patterns.size()) return false;
  }
  for (const XmPattern& p : song.patterns) {
    // A pattern's channel count is not written to the file; a reader takes it from the song
    // header, so the two must agree.
    if (p.rows < 1 || p.rows > 256 || p.channels != song.channels) return false;
  }
  for (const XmInstrument& inst : song.instruments) {
    const XmSample& s = inst.sample;
    if (!inst.hasSample || s.loop == XmLoop::kNone) continue;
    // The sum is taken in 64 bits: a start of 0xFFFFFFFF and a length of 1 would wrap to 0 in 32
    // bits and pass.
    if (s.loopLength == 0 || static_cast<uint64_t>(s.loopStart) + s.loopLength > s.frames.size())
      return false;
  }
  return true;
}

// A packed cell: a flag byte with bit 7 set names the fields that follow; an empty cell is
// the flag byte alone.
void PackCell(Out& out, const XmCell& c) {
  // Note 49 with instrument 1 and nothing else becomes 83 31 01 in hex. The mask tests and the
  // writes below must keep the same order, since only the flags tell a reader which field a byte
  // belongs to.
  uint8_t mask = 0x80;
  if (c.note) mask |= 0x01;
  if (c.instrument) mask |= 0x02;
  if (c.volume) mask |= 0x04;
  if (c.effect) mask |= 0x08;
  if (c.param) mask |= 0x10;
  out.U8(mask);
  if (c.note) out.U8(c.note);
  if (c.instrument) out.U8(c.instrument);
  if (c.volume) out.U8(c.volume);
  if (c.effect) out.U8(c.effect);
  if (c.param) out.U8(c.param);
}

void WritePattern(Out& out, const XmPattern& p) {
  // Packed apart from the output because the packed size stands in front of the cells.
  Out data;
  for (int row = 0; row < p.rows; ++row) {
    for (int ch = 0; ch < p.channels; ++ch) PackCell(data, p.At(row, ch));
  }
  out.U32(9);  // pattern header length
  out.U8(0);   // packing type
  out.U16(static_cast<uint32_t>(p.rows));
  // Fits 16 bits at the largest: 256 rows of 32 channels at 6 bytes a cell are 49152 bytes.
  out.U16(static_cast<uint32_t>(data.bytes.size()));
  out.bytes.insert(out.bytes.end(), data.bytes.begin(), data.bytes.end());
}

void WriteInstrument(Out& out, const XmInstrument& inst) {
  if (!inst.hasSample) {
    out.U32(kEmptyInstrumentSize);
    out.Text(inst.name, 22);
    out.U8(0);
    out.U16(0);
    return;
  }
  const XmSample& s = inst.sample;
  const uint32_t bytesPerFrame = s.sixteenBit ? 2 : 1;
  out.U32(kInstrumentHeaderSize);
  out.Text(inst.name, 22);
  out.U8(0);   // type
  out.U16(1);  // one sample
  out.U32(kSampleHeaderSize);
  out.Zeros(96);       // every key plays sample 0
  out.Zeros(48 + 48);  // no envelope points
  out.Zeros(2 + 6 + 2);
  out.Zeros(4);   // no auto-vibrato
  out.U16(0);     // fadeout
  out.Zeros(22);  // reserved
  const bool looped = s.loop != XmLoop::kNone;
  // The file counts the length and the loop in bytes, XmSample in frames: 100 frames of 16 bits
  // are written as 200.
  out.U32(static_cast<uint32_t>(s.frames.size()) * bytesPerFrame);
  out.U32(looped ? s.loopStart * bytesPerFrame : 0);
  out.U32(looped ? s.loopLength * bytesPerFrame : 0);
  out.U8(s.volume);
  out.U8(static_cast<uint8_t>(s.finetune));
  // The loop kind goes into the low bits as it is, so the values of XmLoop are file values; a
  // 16-bit ping-pong sample gives 0x12.
  out.U8(static_cast<uint8_t>(static_cast<uint8_t>(s.loop) | (s.sixteenBit ? 0x10 : 0)));
  out.U8(s.panning);
  out.U8(static_cast<uint8_t>(s.relativeNote));
  out.U8(0);
  out.Text(s.name, 22);
  // Sample data is stored as differences from the previous value, wrapping in its width.
  int32_t previous = 0;
  // In 8 bits the frames 48, 48, -48 are stored as 30 00 A0 in hex: the last difference, -96,
  // wraps to 0xA0, and a reader adding in 8 bits gets back to -48.
  for (int16_t frame : s.frames) {
    const int32_t delta = frame - previous;
    previous = frame;
    if (s.sixteenBit) {
      out.U16(static_cast<uint16_t>(delta));
    } else {
      out.U8(static_cast<uint8_t>(delta));
    }
  }
}

}  // namespace

std::vector<uint8_t> WriteXm(const XmSong& song) {
  if (!Storable(song)) return {};
  Out out;
  out.Text("Extended Module: ", 17);
  out.Text(song.name, 20);
  out.U8(0x1A);
  out.Text("vkmag xm writer", 20);
  out.U16(0x0104);
  out.U32(kHeaderSize);
  out.U16(static_cast<uint32_t>(song.orders.size()));
  out.U16(static_cast<uint32_t>(song.restartPosition));
  out.U16(static_cast<uint32_t>(song.channels));
  out.U16(static_cast<uint32_t>(song.patterns.size()));
  out.U16(static_cast<uint32_t>(song.instruments.size()));
  out.U16(song.linearFrequencies ? 1 : 0);
  out.U16(static_cast<uint32_t>(song.ticksPerRow));
  out.U16(static_cast<uint32_t>(song.bpm));
  for (size_t i = 0; i < 256; ++i) out.U8(i < song.orders.size() ? song.orders[i] : 0);
  for (const XmPattern& p : song.patterns) WritePattern(out, p);
  for (const XmInstrument& inst : song.instruments) WriteInstrument(out, inst);
  // The vector is a member of a local, which a plain return would copy; the move avoids that.
  return std::move(out.bytes);
}

XmSample XmSquareWave(int periodFrames, bool sixteenBit) {
  XmSample s;
  s.name = "square";
  s.sixteenBit = sixteenBit;
  // At least 2 frames, so that both halves exist. An odd period gives the extra frame to the low
  // half: 5 becomes 2 high and 3 low.
  const int n = std::max(periodFrames, 2);
  const int16_t high = sixteenBit ? 12000 : 48;
  for (int i = 0; i < n; ++i) s.frames.push_back(i < n / 2 ? high : static_cast<int16_t>(-high));
  s.loop = XmLoop::kForward;
  s.loopStart = 0;
  s.loopLength = static_cast<uint32_t>(n);
  return s;
}
