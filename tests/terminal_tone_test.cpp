// The tone through the sound card: played into ALSA's file device (a
// configuration of the test's own), whose samples give its frequency and
// length; and silent, for its time and without a word, when there is no
// device or the sound is off.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/pty_terminal.h"
#include "tests/tone_samples.h"

namespace exo {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// A folder of the test's own with an ALSA configuration whose device "tone"
// writes the samples it is given (16-bit, as they come) into a file.
class ToneDevice {
 public:
  explicit ToneDevice(const std::string& samplesPath = {}) {
    std::string pattern = (fs::temp_directory_path() / "exo-tone-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    samples_ = samplesPath.empty() ? dir_ / "tone.raw" : fs::path(samplesPath);
    std::ofstream(dir_ / "asoundrc") << tone_samples::fileDevice("tone", samples_);
  }
  ~ToneDevice() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  SoundDevice device(bool enabled = true) const { return {enabled, "tone", (dir_ / "asoundrc").string()}; }
  const fs::path& samplesFile() const { return samples_; }

  std::vector<int16_t> samples() const { return tone_samples::read(samples_); }

 private:
  fs::path dir_, samples_;
};

void expectTone(const std::vector<int16_t>& samples, unsigned frequency, double seconds) {
  EXPECT_EQ(tone_samples::expectTone(samples, TonePlayer::kRate, frequency, seconds), TonePlayer::kAmplitude);
}

// The standard error, as the terminal would show it, during a test's body.
class StderrCapture {
 public:
  StderrCapture() {
    path_ = (fs::temp_directory_path() / ("exo-stderr-" + std::to_string(getpid()))).string();
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrCapture() { release(); }
  std::string text() {
    release();
    std::ifstream in(path_);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    fs::remove(path_, ec);
    return all;
  }

 private:
  void release() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

class Tone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TonePlayer::available()) GTEST_SKIP() << "built without ALSA: every tone is silent";
  }
};

TEST_F(Tone, SquareWavesOfTheirFrequencyAndLength) {
  struct Case {
    unsigned frequency;
    double seconds;
  };
  // The menu tone; another; one shorter than the device's start threshold.
  for (const Case c : {Case{198, 0.5}, Case{440, 0.2}, Case{1000, 0.01}}) {
    SCOPED_TRACE(std::to_string(c.frequency) + " Hz");
    ToneDevice device;
    TonePlayer player(device.device());
    ASSERT_TRUE(player.open(std::chrono::seconds(5)));
    ASSERT_EQ(player.deviceState(), TonePlayer::DeviceState::Ready);
    const auto start = Clock::now();
    player.start(c.frequency, c.seconds, start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds)));
    while (player.playing() && Clock::now() - start < std::chrono::seconds(5)) std::this_thread::sleep_for(milliseconds(1));
    const TonePlayer::Report report = player.lastReport();
    EXPECT_TRUE(report.sounded);  // how soon it starts is measured by the terminal benchmark
    expectTone(device.samples(), c.frequency, c.seconds);
  }
}

TEST_F(Tone, TheMenuToneSoundsWhileTheKeysTypedMeanwhileWait) {
  ToneDevice device;
  TerminalOptions options;
  options.sound = device.device();
  PtyTerminal t("tmux-256color", options);
  TerminalPlatform& p = t.platform();
  p.setCursorShape(CursorShape::Hidden);
  p.present();
  t.output();
  EXPECT_TRUE(p.tone().open(std::chrono::seconds(5)));

  p.video()[0] = Cell{'A', 0x4E};  // the highlight, drawn before the tone
  t.type("ab");
  const auto start = Clock::now();
  p.playTone(198, 0.5);
  const auto length = Clock::now() - start;
  // It takes its time (how little more it takes is measured by the terminal
  // benchmark); the upper bound only catches a call that waits on the device.
  EXPECT_GE(length, milliseconds(500));
  EXPECT_LT(length, milliseconds(2500));
  EXPECT_NE(t.output().find('A'), std::string::npos);
  EXPECT_EQ(p.rawKey(), 'a');
  EXPECT_EQ(p.rawKey(), 'b');
  EXPECT_FALSE(p.keyWaiting());
  expectTone(device.samples(), 198, 0.5);
}

// No device, one that cannot be used, or the sound off: the tone is silent,
// lasts its time, and nothing shows on the terminal or its standard error.
TEST(SilentTone, WithoutADeviceOrWithTheSoundOff) {
  ToneDevice usable;
  ToneDevice unwritable("/nonexistent-folder/tone.raw");
  struct Case {
    const char* name;
    SoundDevice device;
    TonePlayer::DeviceState state;
  };
  const Case cases[] = {
      {"a device that the machine does not have", {true, "exo-no-such-device", ""}, TonePlayer::DeviceState::Absent},
      {"a device that fails when the tone is played into it", unwritable.device(), TonePlayer::DeviceState::Absent},
      {"the sound off", usable.device(false), TonePlayer::DeviceState::Off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StderrCapture errors;
    TerminalOptions options;
    options.sound = c.device;
    PtyTerminal t("tmux-256color", options);
    TerminalPlatform& p = t.platform();
    p.present();
    t.output();
    p.tone().open(std::chrono::seconds(5));
    for (int i = 0; i < 2; ++i) {
      const auto start = Clock::now();
      p.playTone(198, 0.3);
      const auto length = Clock::now() - start;
      EXPECT_GE(length, milliseconds(300));
      EXPECT_LT(length, milliseconds(2300));  // not left waiting on a device
    }
    EXPECT_FALSE(p.tone().lastReport().sounded);
    // A build without the sound library has no device at all.
    EXPECT_EQ(p.tone().deviceState(),
              c.device.enabled && !TonePlayer::available() ? TonePlayer::DeviceState::Absent : c.state);
    EXPECT_EQ(t.output(), "");
    EXPECT_EQ(errors.text(), "");
  }
  EXPECT_FALSE(fs::exists(usable.samplesFile()));  // with the sound off, the device is never opened
}

}  // namespace
}  // namespace exo
