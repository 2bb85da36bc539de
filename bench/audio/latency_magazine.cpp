// Writes the magazine the audio latency bench plays: the tests' standard magazine with an
// intro song that is silent but for one short strike on each row the intro waits for
// (rows 23, 25, 27, 28, 35, 38, 40, 43 and 52 of the first pattern, row 3 of the second), so
// that every strike heard can be paired with the frame it should bring.
//
// usage: bench_latency_magazine FOLDER
#include <cstdio>
#include <string>

#include "assets/xm_writer.h"
#include "test_magazine.h"

namespace {

std::vector<uint8_t> StrikeIntro() {
  XmSong song;
  song.channels = 1;
  song.ticksPerRow = 6;
  song.bpm = 125;
  song.orders = {0, 1};
  for (int p = 0; p < 2; ++p) song.patterns.emplace_back(64, 1);
  auto strike = [&](int pattern, int row) {
    XmCell& c = song.patterns[static_cast<size_t>(pattern)].At(row, 0);
    c.note = 61;
    c.instrument = 1;
  };
  for (int row : {23, 25, 27, 28, 35, 38, 40, 43, 52}) strike(0, row);
  strike(1, 3);
  // 10 ms of a loud square wave, played once: a sharp start and then silence.
  XmInstrument click;
  click.name = "strike";
  click.sample.name = "strike";
  click.sample.sixteenBit = true;
  for (int i = 0; i < 441; ++i)
    click.sample.frames.push_back(static_cast<int16_t>((i / 20) % 2 ? 20000 : -20000));
  song.instruments.push_back(click);
  return WriteXm(song);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_latency_magazine FOLDER\n");
    return 2;
  }
  MagazineFiles files = StandardMagazine();
  files["intro.xm"] = StrikeIntro();
  WriteDataFolder(files, argv[1]);
  return 0;
}
