// The heard position of a device that pulls fills: made-up devices whose queue is known,
// asked for fills as real ones are, and what the listener has heard at each moment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/ims_output_clock.h"

namespace {

constexpr int kRate = 44100;
constexpr uint64_t kFill = 2048;  // frames a fill

int64_t FramesUs(uint64_t frames) {
  return static_cast<int64_t>(frames * 1000000 / kRate);
}

// A device that plays from its first fill on and asks for a fill each time one starts to
// play, keeping `queueFills` fills ahead of the ear: it takes those at once (a few
// microseconds apart), then one a fill's time, `lateUs` late every `lateEvery`-th time.
struct Device {
  int queueFills;
  int64_t lateUs = 0;
  int lateEvery = 0;
};

TEST(OutputClockTest, TheHeardPositionTrailsTheDeliveredByTheWholeQueue) {
  struct Case {
    const char* name;
    Device device;
  } cases[] = {
      {"two periods, as a sound card keeps", {2}},
      {"a sound server's deeper queue", {4}},
      {"one buffer, asked for when it has played", {1}},
      {"late fills now and then", {3, 4000, 5}},
  };
  for (const Case& c : cases) {
    OutputClock clock;
    clock.Reset(kRate);
    uint64_t delivered = 0;
    int64_t worstUs = 0;
    for (int k = 0; k < 200; ++k) {
      // Fill k is asked for when fill k - queueFills starts to play (the first ones at once).
      const int playing = k - c.device.queueFills;
      int64_t at = playing <= 0 ? 5 * k : FramesUs(static_cast<uint64_t>(playing) * kFill);
      if (playing > 0 && c.device.lateEvery && k % c.device.lateEvery == 0) at += c.device.lateUs;
      clock.Fill(delivered, kFill, at);
      delivered += kFill;
      // What is heard 1 ms and 20 ms after the fill: the device has played since 0.
      for (int64_t after : {1000, 20000}) {
        const int64_t now = at + after;
        const double truth = std::min<double>(static_cast<double>(now) * kRate / 1e6,
                                              static_cast<double>(delivered));
        const double error = static_cast<double>(clock.Heard(now)) - truth;
        if (k > 2 * c.device.queueFills)
          worstUs =
              std::max<int64_t>(worstUs, static_cast<int64_t>(std::fabs(error) * 1e6 / kRate));
      }
    }
    EXPECT_EQ(clock.QueueFrames() / kFill, static_cast<uint64_t>(c.device.queueFills)) << c.name;
    // A late fill can make the answer lag by its lateness until the next fill is on time.
    EXPECT_LE(worstUs, 1000 + c.device.lateUs) << c.name;
  }
}

TEST(OutputClockTest, AfterAStallTheDevicePlaysOnFromANewStart) {
  OutputClock clock;
  clock.Reset(kRate);
  uint64_t delivered = 0;
  int64_t at = 0;
  // A fill at the start, then nothing for a second (a server that was slow to start), then
  // one fill a fill's time: the ear is one fill behind the last fill asked for.
  for (int k = 0; k < 40; ++k) {
    at = k == 0 ? 0 : 1000000 + FramesUs(static_cast<uint64_t>(k - 1) * kFill);
    clock.Fill(delivered, kFill, at);
    delivered += kFill;
  }
  const double heard = static_cast<double>(clock.Heard(at));
  EXPECT_NEAR(heard, static_cast<double>(delivered - 2 * kFill), kRate / 1000.0);
}

TEST(OutputClockTest, TheAnswerNeverGoesBackNorPastWhatWasDelivered) {
  OutputClock clock;
  clock.Reset(kRate);
  EXPECT_EQ(clock.Heard(123), 0u) << "nothing delivered yet";
  clock.Fill(0, kFill, 0);
  EXPECT_EQ(clock.Heard(FramesUs(10 * kFill)), kFill) << "a stalled device: no more than given";
  const uint64_t before = clock.Heard(FramesUs(10 * kFill));
  clock.Fill(kFill, kFill, FramesUs(10 * kFill));
  EXPECT_GE(clock.Heard(FramesUs(10 * kFill)), before);
}

}  // namespace
