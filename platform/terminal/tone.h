// The tone of the terminal platform, through the machine's sound system
// (ALSA's default device, which PipeWire and PulseAudio machines also serve).
//
// A TonePlayer opens the device once, in a thread of its own, when it is
// first prepared (the program prepares it once its first screen is out and it
// waits for a key), so that neither the program's start nor its first tone
// waits for it. A tone is a square wave; start hands it to the thread and
// returns at once, so that the caller keeps reading keys and signals while it
// sounds.
//
// Without a device (none, busy, failing, or a build without the sound
// library) or with the sound off, every tone is silent: nothing is shown or
// printed, and the caller still takes the tone's time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace exo {

struct SoundDevice {
  bool enabled = false;          // false: every tone is silent and no device is opened
  std::string pcm = "default";   // the ALSA device
  std::string configFile;        // empty: ALSA's own configuration; else a configuration file that defines pcm
};

// The samples of a square wave of the given frequency (Hz) at the rate
// (frames per second), from frame first on: each sample is +amplitude in the
// first half of a period, -amplitude in the second. Successive calls with
// successive first frames give one continuous wave.
void squareWave(std::span<int16_t> samples, unsigned frequency, unsigned rate, uint64_t first, int16_t amplitude);

class TonePlayer {
 public:
  using Clock = std::chrono::steady_clock;

  // Off: the sound is off. Closed: not opened yet. Opening: being opened in
  // the background. Ready: open. Absent: none, or it failed; never again tried.
  enum class DeviceState { Off, Closed, Opening, Ready, Absent };

  // What became of the last tone.
  struct Report {
    Clock::time_point requested{};
    Clock::time_point firstSamples{};  // when the device took its first samples
    Clock::time_point ended{};         // when the device had played it
    uint64_t frames = 0;               // frames given to the device
    bool sounded = false;
  };

  static constexpr unsigned kRate = 48000;
  static constexpr int16_t kAmplitude = 8192;  // a quarter of full scale

  // True when this build can sound a tone at all.
  static bool available();

  explicit TonePlayer(SoundDevice device);  // opens nothing yet
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Starts opening the device in the background, once; at once when it is
  // opening or opened.
  void prepare();
  // Starts a tone that lasts until end (its whole length when the device takes
  // it at once; a tone that reaches the device late still ends on time). A
  // tone still sounding is cut.
  void start(unsigned frequency, double seconds, Clock::time_point end);
  // The last tone is still being played.
  bool playing();

  DeviceState deviceState();
  // Prepares the device and waits (at most the time given) until it is opened
  // or known to be absent; false when it is still being opened.
  bool open(std::chrono::milliseconds timeout);
  Report lastReport();

 private:
  struct Request {
    unsigned frequency = 0;
    double seconds = 0;
    Clock::time_point requested{};
    Clock::time_point end{};
  };

  void run();
  void openDevice();
  void closeDevice();
  void play(const Request& request, uint64_t serial);
  void fail();  // the device failed: closed, and every tone silent from now on
  // True when play must give up the tone: a newer one, or the end.
  bool interrupted(uint64_t serial);

  SoundDevice device_;
  // The open device, used by the thread alone.
  struct Output {
    void* pcm = nullptr;  // snd_pcm_t
    unsigned periodFrames = 1024;
    unsigned channels = 1;
  };
  Output output_;

  std::mutex mutex_;
  std::condition_variable changed_;
  DeviceState state_ = DeviceState::Off;
  Request request_;
  uint64_t serial_ = 0;      // of the latest request
  uint64_t doneSerial_ = 0;  // of the latest request the thread is done with
  bool quit_ = false;
  Report report_;
  std::thread thread_;
};

}  // namespace exo
