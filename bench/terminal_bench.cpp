// What the terminal platform sends into a pseudo-terminal, and how long it
// takes: a highlight move of a menu, full repaints, the start, and with the
// sound on, the program waiting for a key and a key that moves the highlight
// and plays the menu tone. The bytes are counted here too; the test
// TerminalBytes (tests/terminal_bytes_test.cpp) holds them to what a lean
// renderer needs, on the same screens (tests/terminal_screens.h).
//
// The sound cases run on the machine's default sound device (none: the tones
// are silent) and on ALSA's file device writing to /dev/null, which takes the
// samples as fast as they come.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/pty_terminal.h"
#include "tests/terminal_screens.h"

namespace exo {
namespace {

using Clock = std::chrono::steady_clock;
using test::drawMenuItem;
using test::drawMenuScreen;
using test::kMenuItems;

void highlightMove(benchmark::State& state, bool withBox) {
  PtyTerminal terminal;
  TerminalPlatform& p = terminal.platform();
  drawMenuScreen(p.video(), withBox);
  p.setCursorShape(CursorShape::Hidden);
  p.present();
  terminal.output();
  std::size_t sent = 0;
  int item = 0;
  for (auto _ : state) {
    drawMenuItem(p.video(), item, false, withBox);
    item = (item + 1) % kMenuItems;
    drawMenuItem(p.video(), item, true, withBox);
    p.present();
    sent += terminal.output().size();
  }
  state.counters["bytes"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
}

void BM_HighlightMove14Cells(benchmark::State& state) { highlightMove(state, false); }
void BM_HighlightMoveBoxedItem(benchmark::State& state) { highlightMove(state, true); }

// Every cell changes: two screens of different glyphs and attributes.
void BM_FullRepaint(benchmark::State& state) {
  PtyTerminal terminal;
  TerminalPlatform& p = terminal.platform();
  p.setCursorShape(CursorShape::Hidden);
  std::size_t sent = 0;
  bool odd = false;
  for (auto _ : state) {
    test::drawRepaintScreen(p.video(), odd);
    odd = !odd;
    p.present();
    sent += terminal.output().size();
  }
  state.counters["bytes"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
}

// What a resize costs: the whole screen sent again from the cells.
void BM_RedrawAfterResize(benchmark::State& state) {
  PtyTerminal terminal;
  TerminalPlatform& p = terminal.platform();
  drawMenuScreen(p.video(), true);
  p.setCursorShape(CursorShape::Hidden);
  std::size_t sent = 0;
  for (auto _ : state) {
    p.invalidate();
    p.present();
    sent += terminal.output().size();
  }
  state.counters["bytes"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
}

// The process's processor time so far (every thread), in milliseconds.
double processorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

enum class Sound { Off, DefaultDevice, FileDevice };

// A terminal whose tones go where the case says.
TerminalOptions withSound(Sound sound) {
  TerminalOptions options;
  options.sound.enabled = sound != Sound::Off;
  if (sound == Sound::FileDevice) {
    static const std::filesystem::path config = [] {
      const auto path = std::filesystem::temp_directory_path() / ("exo-bench-" + std::to_string(getpid()) + ".asoundrc");
      std::ofstream(path) << "pcm.tone { type file slave.pcm { type null } file \"/dev/null\" format raw }\n";
      std::atexit([] { std::filesystem::remove(std::filesystem::temp_directory_path() /
                                               ("exo-bench-" + std::to_string(getpid()) + ".asoundrc")); });
      return path;
    }();
    options.sound.pcm = "tone";
    options.sound.configFile = config.string();
  }
  return options;
}

// From the program's start to its first screen on the terminal and its first
// wait for a key (where the sound device starts being opened, in the
// background).
void BM_Start(benchmark::State& state, Sound sound) {
  VideoMemory screen;
  drawMenuScreen(screen, true);
  for (auto _ : state) {
    PtyTerminal terminal("tmux-256color", withSound(sound));
    terminal.platform().video() = screen;
    terminal.platform().waitForKey(0);
    state.PauseTiming();
    terminal.output();
    terminal.closePlatform();
    state.ResumeTiming();
  }
}

// The program waits for a key that does not come, after a first tone: the
// processor time that it takes meanwhile.
void BM_IdleWithSound(benchmark::State& state, Sound sound) {
  PtyTerminal terminal("tmux-256color", withSound(sound));
  TerminalPlatform& p = terminal.platform();
  p.tone().open(std::chrono::seconds(5));
  p.playTone(198, 0.05);
  double processor = 0;
  for (auto _ : state) {
    const double before = processorMs();
    p.waitForKey(1000);
    processor += processorMs() - before;
  }
  state.counters["cpu_ms_per_s"] = processor / static_cast<double>(state.iterations());
}

// A key (Down) typed on the terminal moves the highlight and plays the menu
// tone: how soon the move is sent and the tone reaches the device, how long
// the call of the tone lasts, and the processor time of the whole.
void BM_KeyWithTone(benchmark::State& state, Sound sound) {
  PtyTerminal terminal("tmux-256color", withSound(sound));
  TerminalPlatform& p = terminal.platform();
  drawMenuScreen(p.video(), true);
  p.setCursorShape(CursorShape::Hidden);
  p.present();
  terminal.output();
  p.tone().open(std::chrono::seconds(5));
  int item = 0;
  double toScreen = 0, toTone = 0, length = 0, processor = 0;
  int sounded = 0;
  for (auto _ : state) {
    const double before = processorMs();
    const auto typed = Clock::now();
    terminal.type("\033[B");
    p.rawKey();
    p.rawKey();
    drawMenuItem(p.video(), item, false, true);
    item = (item + 1) % kMenuItems;
    drawMenuItem(p.video(), item, true, true);
    p.playTone(198, 0.5);
    const auto ended = Clock::now();
    processor += processorMs() - before;
    const TonePlayer::Report report = p.tone().lastReport();
    toScreen += msBetween(typed, report.requested);  // the move is sent before the tone starts
    if (report.sounded) {
      toTone += msBetween(typed, report.firstSamples);
      ++sounded;
    }
    length += msBetween(typed, ended);
    terminal.output();
  }
  const auto moves = static_cast<double>(state.iterations());
  state.counters["key_to_screen_ms"] = toScreen / moves;
  state.counters["key_to_tone_ms"] = sounded > 0 ? toTone / sounded : -1;
  state.counters["key_to_end_ms"] = length / moves;
  state.counters["cpu_ms"] = processor / moves;
}

BENCHMARK(BM_HighlightMove14Cells);
BENCHMARK(BM_HighlightMoveBoxedItem);
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawAfterResize)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Start, sound_off, Sound::Off)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Start, sound_default_device, Sound::DefaultDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IdleWithSound, default_device, Sound::DefaultDevice)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleWithSound, file_device, Sound::FileDevice)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyWithTone, default_device, Sound::DefaultDevice)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyWithTone, file_device, Sound::FileDevice)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace exo
