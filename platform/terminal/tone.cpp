#include "platform/terminal/tone.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <system_error>
#include <vector>

#ifdef EXO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace exo {

void squareWave(std::span<int16_t> samples, unsigned frequency, unsigned rate, uint64_t first, int16_t amplitude) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The half period that the frame falls in: frame x 2 x frequency / rate.
    const uint64_t half = (first + i) * 2 * frequency / rate;
    samples[i] = half % 2 == 0 ? amplitude : static_cast<int16_t>(-amplitude);
  }
}

#ifdef EXO_HAVE_ALSA

namespace {

using Clock = TonePlayer::Clock;
using std::chrono::milliseconds;

// A tone that reaches the device later than this after it was asked for is
// shortened so that it still ends on time.
constexpr auto kLateness = milliseconds(10);
// A device that takes no sample for this long has stalled: the tone is given up.
constexpr auto kStall = milliseconds(500);
// How long the thread waits at most before it looks again at the device.
constexpr auto kPoll = milliseconds(20);
// The device's buffer: the tone starts at once, and ends at most this late.
constexpr unsigned kLatencyMicroseconds = 50000;

// The library reports its failures on the standard error, which is the
// terminal: not a word of them may show.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

snd_pcm_t* asPcm(void* pcm) { return static_cast<snd_pcm_t*>(pcm); }

}  // namespace

bool TonePlayer::available() { return true; }

void TonePlayer::openDevice() {
  silenceAlsa();
  snd_pcm_t* pcm = nullptr;
  int status = 0;
  // Without waiting: a device that another program holds is refused at once.
  if (device_.configFile.empty()) {
    status = snd_pcm_open(&pcm, device_.pcm.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  } else {
    // A configuration of the caller's own in place of the machine's.
    snd_config_t* config = nullptr;
    snd_input_t* input = nullptr;
    status = snd_config_top(&config);
    if (status >= 0) status = snd_input_stdio_open(&input, device_.configFile.c_str(), "r");
    if (status >= 0) {
      status = snd_config_load(config, input);
      snd_input_close(input);
    }
    if (status >= 0) status = snd_pcm_open_lconf(&pcm, device_.pcm.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK, config);
    if (config) snd_config_delete(config);
  }
  // One channel, or two for a device that takes no fewer; the library
  // converts the rate when the device has another.
  if (status >= 0) {
    for (const unsigned channels : {1u, 2u}) {
      status = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, channels, kRate, 1,
                                  kLatencyMicroseconds);
      if (status >= 0) {
        output_.channels = channels;
        break;
      }
    }
  }
  if (status >= 0) {
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (snd_pcm_get_params(pcm, &buffer, &period) >= 0 && period > 0) {
      output_.periodFrames = static_cast<unsigned>(std::min<snd_pcm_uframes_t>(period, 4096));
    }
  }
  std::lock_guard lock(mutex_);
  if (status < 0) {
    if (pcm) snd_pcm_close(pcm);
    state_ = DeviceState::Absent;
  } else {
    output_.pcm = pcm;
    state_ = DeviceState::Ready;
  }
  changed_.notify_all();
}

void TonePlayer::closeDevice() {
  if (output_.pcm == nullptr) return;
  snd_pcm_drop(asPcm(output_.pcm));
  snd_pcm_close(asPcm(output_.pcm));
  output_.pcm = nullptr;
}

void TonePlayer::play(const Request& request, uint64_t serial) {
  snd_pcm_t* const pcm = asPcm(output_.pcm);
  const auto begin = Clock::now();
  auto frames = static_cast<uint64_t>(std::llround(request.seconds * kRate));
  if (begin > request.requested + kLateness) {
    const std::chrono::duration<double> left = request.end - begin;
    frames = left.count() <= 0 ? 0 : std::min(frames, static_cast<uint64_t>(left.count() * kRate));
  }
  if (frames == 0) return;
  if (snd_pcm_prepare(pcm) < 0) return fail();

  const auto failed = [&](long status) {
    // An underrun or a suspended device is mended; anything else ends the device.
    return snd_pcm_recover(pcm, static_cast<int>(status), 1) < 0;
  };
  std::vector<int16_t> mono(output_.periodFrames), samples(static_cast<std::size_t>(output_.periodFrames) * output_.channels);
  uint64_t written = 0, pendingFrom = 0, pendingCount = 0;
  auto progress = Clock::now();
  bool first = true;
  while (written < frames) {
    if (interrupted(serial)) {
      snd_pcm_drop(pcm);
      return;
    }
    if (pendingCount == 0) {
      pendingFrom = written;
      pendingCount = std::min<uint64_t>(output_.periodFrames, frames - written);
      squareWave(std::span(mono).first(pendingCount), request.frequency, kRate, pendingFrom, kAmplitude);
      for (uint64_t i = 0; i < pendingCount; ++i) {
        for (unsigned c = 0; c < output_.channels; ++c) samples[i * output_.channels + c] = mono[i];
      }
    }
    const uint64_t offset = written - pendingFrom;
    const snd_pcm_sframes_t n =
        snd_pcm_writei(pcm, samples.data() + offset * output_.channels, static_cast<snd_pcm_uframes_t>(pendingCount - offset));
    if (n == -EAGAIN || n == 0) {
      if (Clock::now() - progress > kStall) {
        snd_pcm_drop(pcm);  // a device that takes nothing: the tone is silent
        return;
      }
      const int ready = snd_pcm_wait(pcm, static_cast<int>(kPoll.count()));
      if (ready < 0 && failed(ready)) return fail();
      continue;
    }
    if (n < 0) {
      if (failed(n)) return fail();
      continue;
    }
    const auto now = Clock::now();
    if (first) {
      first = false;
      std::lock_guard lock(mutex_);
      if (serial_ == serial) report_.firstSamples = now;
    }
    progress = now;
    written += static_cast<uint64_t>(n);
    if (written - pendingFrom == pendingCount) pendingCount = 0;
  }
  // A tone shorter than the device's start threshold is started by hand.
  if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);

  // Then the device plays what it holds; the stream stops once it is played.
  snd_pcm_sframes_t lastDelay = -1;
  for (;;) {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) break;
    const auto now = Clock::now();
    if (delay != lastDelay) {
      lastDelay = delay;
      progress = now;
    } else if (now - progress > kStall) {
      break;
    }
    const auto playing = std::chrono::microseconds(delay * 1000000 / kRate + 1);
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::min<Clock::duration>(playing, kPoll),
                          [&] { return quit_ || serial_ != serial; })) {
      break;
    }
  }
  snd_pcm_drop(pcm);
  std::lock_guard lock(mutex_);
  if (serial_ != serial) return;  // the report is the next tone's already
  report_.ended = Clock::now();
  report_.frames = written;
  report_.sounded = true;
}

#else  // built without a sound library: every tone is silent

bool TonePlayer::available() { return false; }
void TonePlayer::openDevice() {
  std::lock_guard lock(mutex_);
  state_ = DeviceState::Absent;
  changed_.notify_all();
}
void TonePlayer::closeDevice() { output_ = {}; }
void TonePlayer::play(const Request&, uint64_t) {}

#endif

void TonePlayer::fail() {
  closeDevice();
  std::lock_guard lock(mutex_);
  state_ = DeviceState::Absent;
}

TonePlayer::TonePlayer(SoundDevice device) : device_(std::move(device)) {
  if (device_.enabled) state_ = available() ? DeviceState::Closed : DeviceState::Absent;
}

void TonePlayer::prepare() {
  std::lock_guard lock(mutex_);
  if (state_ != DeviceState::Closed) return;
  state_ = DeviceState::Opening;
  // The signals that end the program or resize the terminal are the program's
  // own thread's; a fault of the thread's own still reaches the handler that
  // gives the terminal back.
  sigset_t all, previous;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    state_ = DeviceState::Absent;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TonePlayer::~TonePlayer() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void TonePlayer::run() {
  openDevice();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || serial_ != doneSerial_; });
    if (quit_) break;
    const Request request = request_;
    const uint64_t serial = serial_;
    const bool ready = state_ == DeviceState::Ready;
    lock.unlock();
    if (ready) play(request, serial);
    lock.lock();
    doneSerial_ = serial;
    changed_.notify_all();
  }
  lock.unlock();
  closeDevice();
}

bool TonePlayer::interrupted(uint64_t serial) {
  std::lock_guard lock(mutex_);
  return quit_ || serial_ != serial;
}

void TonePlayer::start(unsigned frequency, double seconds, Clock::time_point end) {
  prepare();
  std::lock_guard lock(mutex_);
  report_ = Report{};
  report_.requested = Clock::now();
  const bool audible = frequency > 0 && 2 * static_cast<uint64_t>(frequency) < kRate && seconds > 0;
  if (!audible || (state_ != DeviceState::Opening && state_ != DeviceState::Ready)) return;
  request_ = Request{frequency, seconds, report_.requested, end};
  ++serial_;
  changed_.notify_all();
}

bool TonePlayer::playing() {
  std::lock_guard lock(mutex_);
  return serial_ != doneSerial_;
}

TonePlayer::DeviceState TonePlayer::deviceState() {
  std::lock_guard lock(mutex_);
  return state_;
}

bool TonePlayer::open(std::chrono::milliseconds timeout) {
  prepare();
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return state_ != DeviceState::Opening; });
}

TonePlayer::Report TonePlayer::lastReport() {
  std::lock_guard lock(mutex_);
  return report_;
}

}  // namespace exo
