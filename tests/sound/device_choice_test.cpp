// Which sound output the kit plays on, given the outputs of a made-up desktop and what the
// user asked for, without a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_outputs.h"
#include "platform/ims.h"
#include "platform/machine.h"
#include "run_reader.h"

namespace {

// Starts the kit once per row on made-up outputs and compares its result, status, setting, tried
// outputs and standard error with the row. FakeOutputs logs each Open, so a row tells a fallback
// from a first choice by the names tried as well as by the setting. The kit's state is global: the
// test reads it while the kit is up, closes the kit, and only then checks. Two plain tests cover
// the lists of choices, one from the kit itself and one from the real reader's command line.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> names;
  std::set<std::string> working;
  std::string device;  // what ImsOptions::device says
  bool chosen;         // named on the command line
  int result;
  ImsInitStatus status;
  std::string setting;              // ImsDeviceSetting() after a start
  std::vector<std::string> opened;  // what was tried, in order
  const char* line;                 // on standard error; "" = nothing
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ChoiceCase's namespace;
// without it a failure would show the row as raw bytes instead of its name.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class DeviceChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DeviceChoiceTest, PlaysOnTheOutputAskedForOrSaysWhyNot) {
  const ChoiceCase& c = GetParam();
  // Only the address of this object goes into the options, so it has to outlive the start and is
  // declared first.
  FakeOutputs outputs(c.names, c.working);
  SoundSetup setup;
  ImsFillDefaults(&setup);
  ImsOptions options;
  options.outputs = &outputs;
  options.device = c.device;
  options.deviceChosen = c.chosen;
  // Starts at the value of success, so the rows that expect kFail also prove that ImsInit writes
  // the status.
  ImsInitStatus status = ImsInitStatus::kRunning;
  testing::internal::CaptureStderr();
  const int result = ImsInit(&setup, options, &status);
  const std::string err = testing::internal::GetCapturedStderr();
  const bool silent = ImsIsSilent();
  // The setting has a meaning only after a start, so a refused one leaves "" here and the check
  // below is skipped.
  const std::string setting = result ? ImsDeviceSetting() : "";
  // Runs after a refused start too, and before the checks, so a failed row leaves no running kit
  // to the next one.
  ImsClose();

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(status, c.status);
  if (result) {
    EXPECT_EQ(setting, c.setting);
    // The two answers must agree: silent exactly when the setting is kDeviceNone, whether that was
    // asked for or fallen back to.
    EXPECT_EQ(silent, c.setting == kDeviceNone);
  }
  EXPECT_EQ(outputs.opened, c.opened);
  if (*c.line) {
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    // The first newline must be the last character. On empty output both sides are npos and this
    // would pass, so the search above is what catches a missing message.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  } else {
    EXPECT_EQ(err, "");
  }
  EXPECT_FALSE(ImsSetupScreenShown());
}

// The default output is not a name in this list; a row makes it start by putting "" in its working
// set.
const std::vector<std::string> kTwo = {"Speakers", "Headphones"};
constexpr auto kRun = ImsInitStatus::kRunning;
constexpr auto kFail = ImsInitStatus::kDeviceFailed;

// A failure ends the run only for an output named on the command line: Headphones that will not
// open give 0 and kFail when chosen, but 1 and "none" when remembered, with no try of the default
// in between. A name that is not listed is not opened at all: a chosen Bluetooth leaves the record
// empty, a remembered one goes quietly to the default, so the record is {""}. The row names become
// part of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outputs, DeviceChoiceTest,
    ::testing::Values(
        ChoiceCase{"DefaultOpens", kTwo, {""}, "", false, 1, kRun, "default", {""}, ""},
        ChoiceCase{"DefaultFailsPlaysSilently",
                   kTwo,
                   {"Speakers"},
                   "",
                   false,
                   1,
                   kRun,
                   "none",
                   {""},
                   "the songs play on the silent device"},
        ChoiceCase{"NoOutputsAtAllPlaysSilently",
                   {},
                   {},
                   "",
                   false,
                   1,
                   kRun,
                   "none",
                   {""},
                   "the songs play on the silent device"},
        ChoiceCase{"NamedOutputOpens",
                   kTwo,
                   {"", "Headphones"},
                   "Headphones",
                   true,
                   1,
                   kRun,
                   "Headphones",
                   {"Headphones"},
                   ""},
        ChoiceCase{"NamedOutputFailsEndsTheRun",
                   kTwo,
                   {""},
                   "Headphones",
                   true,
                   0,
                   kFail,
                   "",
                   {"Headphones"},
                   "will not start"},
        ChoiceCase{"NamedOutputNotThereEndsTheRun",
                   kTwo,
                   {""},
                   "Bluetooth",
                   true,
                   0,
                   kFail,
                   "",
                   {},
                   "no sound output is called \"Bluetooth\""},
        ChoiceCase{"RememberedOutputGoneUsesTheDefault",
                   kTwo,
                   {""},
                   "Bluetooth",
                   false,
                   1,
                   kRun,
                   "default",
                   {""},
                   ""},
        ChoiceCase{"RememberedOutputFailingPlaysSilently",
                   kTwo,
                   {""},
                   "Headphones",
                   false,
                   1,
                   kRun,
                   "none",
                   {"Headphones"},
                   "the songs play on the silent device"},
        ChoiceCase{"NoneOpensNothing", kTwo, {""}, "none", true, 1, kRun, "none", {}, ""},
        ChoiceCase{"DefaultByNameIsTheDefault",
                   kTwo,
                   {""},
                   "default",
                   true,
                   1,
                   kRun,
                   "default",
                   {""},
                   ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& row) { return std::string(row.param.name); });

// No output starts here, yet both are listed: the choices come from the names, and a list made by
// trying each output would lose them. Without an outputs object the two fixed entries remain.
TEST(DeviceChoiceTest, TheChoicesStartWithTheSystemDefaultAndEndWithNoSound) {
  FakeOutputs outputs(kTwo, {});
  EXPECT_EQ(ImsDeviceChoices(&outputs),
            (std::vector<std::string>{"System default", "Speakers", "Headphones", "No sound"}));
  EXPECT_EQ(ImsDeviceChoices(nullptr), (std::vector<std::string>{"System default", "No sound"}));
}

// What --audio-device takes, as the reader lists it: the two words first and last, SDL's
// names between (the dummy driver names one output).
TEST(DeviceChoiceTest, TheReaderListsWhatAudioDeviceTakes) {
  // The dummy driver makes the list independent of the machine's sound hardware; the quotes keep a
  // path with spaces in one piece.
  const ReaderRun run =
      RunCommand("SDL_AUDIODRIVER=dummy '" + ReaderBinary() + "' --list-audio-devices");
  EXPECT_EQ(run.status, 0);
  ASSERT_GE(run.out.size(), 2u);
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" check.
  EXPECT_EQ(run.out.rfind("default\n", 0), 0u) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - 5), "none\n") << run.out;
  // Three lines at least: the two fixed words and one name from SDL between them.
  EXPECT_GE(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
}

}  // namespace
