// What the terminal platform sends into a pseudo-terminal, and how long it
// takes: a highlight move of a menu, full repaints, the start, and with the
// sound on, the program waiting for a key and a key that moves the highlight
// and plays the menu tone.
//
// A move redraws the highlighted item in its normal colours and the next one
// highlighted. The bytes it needs are counted as a lean renderer would send
// them to a terminal with the 256-colour palette: for every run of changed
// cells on a row, one cursor positioning (ESC [ row ; column H), an SGR only
// where the colours change, carrying the terminal's colours from run to run
// and from one update to the next, and with only the parameters that change
// (38;5;N, 48;5;N, 5 or 25 for blinking), then the UTF-8 bytes of the glyphs.
// The cursor is hidden, as it is in the menus.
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
#include <optional>
#include <string>

#include "core/cp437.h"
#include "platform/terminal/cell_look.h"
#include "tests/pty_terminal.h"

namespace exo {
namespace {

using Clock = std::chrono::steady_clock;

std::size_t digits(int n) { return std::to_string(n).size(); }

// The SGR bytes that take the terminal from the colours of one attribute to
// those of another (from nothing known to the full set when from is empty).
std::size_t sgrBytes(std::optional<uint8_t> from, uint8_t to) {
  const CellLook a = colourLook(to);
  std::size_t parameters = 0, count = 0;
  const auto add = [&](std::size_t length) {
    parameters += length;
    ++count;
  };
  const std::optional<CellLook> b = from ? std::optional(colourLook(*from)) : std::nullopt;
  if (!b || b->foreground != a.foreground) add(5 + digits(paletteColour(a.foreground)));
  if (!b || b->background != a.background) add(5 + digits(paletteColour(a.background)));
  if (b ? b->blink != a.blink : a.blink) add(a.blink ? 1 : 2);
  if (count == 0) return 0;
  return 2 + parameters + (count - 1) + 1;  // ESC [ ... m
}

class NeededBytes {
 public:
  std::size_t update(const VideoMemory& before, const VideoMemory& after) {
    std::size_t bytes = 0;
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        auto at = [&](int c) { return static_cast<std::size_t>(row * kScreenColumns + c); };
        if (before[at(column)] == after[at(column)]) continue;
        bytes += 3 + digits(row + 1) + digits(column + 1) + 1;  // ESC [ r ; c H
        for (; column < kScreenColumns && before[at(column)] != after[at(column)]; ++column) {
          const Cell cell = after[at(column)];
          bytes += sgrBytes(colours_, cell.attr);
          colours_ = cell.attr;
          std::string glyph;
          appendUtf8(glyph, kCp437Glyphs[cell.ch]);
          bytes += glyph.size();
        }
      }
    }
    return bytes;
  }

 private:
  std::optional<uint8_t> colours_;
};

void fill(VideoMemory& video, int row, int column, int width, uint8_t ch, uint8_t attr) {
  for (int c = column; c < column + width; ++c) video[static_cast<std::size_t>(row * kScreenColumns + c)] = Cell{ch, attr};
}

void text(VideoMemory& video, int row, int column, std::string_view cp437, uint8_t attr) {
  for (const char ch : cp437) video[static_cast<std::size_t>(row * kScreenColumns + column++)] = Cell{static_cast<uint8_t>(ch), attr};
}

// A teacher-menu-like screen: two columns of seven boxed items of 14
// characters on a cyan background.
constexpr int kItems = 14;
constexpr uint8_t kPlain = 0x31, kBox = 0x70, kFrame = 0x74, kHighlight = 0x4E;

int itemRow(int item) { return 3 + (item % 7) * 3; }
int itemColumn(int item) { return item < 7 ? 8 : 44; }

void drawItem(VideoMemory& video, int item, bool highlighted, bool withBox) {
  const int row = itemRow(item), column = itemColumn(item);
  const uint8_t inside = highlighted ? kHighlight : kBox;
  const uint8_t frame = highlighted ? kHighlight : kFrame;
  text(video, row, column, "Charger exos. "_cp, inside);
  if (!withBox) return;
  fill(video, row - 1, column - 1, 16, 0xC4, frame);
  fill(video, row + 1, column - 1, 16, 0xC4, frame);
  text(video, row - 1, column - 1, "\xDA", frame);
  text(video, row - 1, column + 14, "\xBF", frame);
  text(video, row, column - 1, "\xB3", frame);
  text(video, row, column + 14, "\xB3", frame);
  text(video, row + 1, column - 1, "\xC0", frame);
  text(video, row + 1, column + 14, "\xD9", frame);
}

void drawMenuScreen(VideoMemory& video, bool withBox) {
  for (int r = 0; r < kScreenRows; ++r) fill(video, r, 0, kScreenColumns, ' ', kPlain);
  for (int i = 0; i < kItems; ++i) drawItem(video, i, i == 0, withBox);
}

void highlightMove(benchmark::State& state, bool withBox) {
  PtyTerminal terminal;
  TerminalPlatform& p = terminal.platform();
  drawMenuScreen(p.video(), withBox);
  p.setCursorShape(CursorShape::Hidden);
  p.present();
  terminal.output();
  NeededBytes needed;
  VideoMemory before = p.video();
  needed.update(VideoMemory{}, before);
  std::size_t sent = 0, need = 0;
  int item = 0;
  for (auto _ : state) {
    drawItem(p.video(), item, false, withBox);
    item = (item + 1) % kItems;
    drawItem(p.video(), item, true, withBox);
    p.present();
    sent += terminal.output().size();
    need += needed.update(before, p.video());
    before = p.video();
  }
  const double moves = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(sent) / moves;
  state.counters["needed"] = static_cast<double>(need) / moves;
  state.counters["ratio"] = static_cast<double>(sent) / static_cast<double>(need);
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
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
      const int k = i + (odd ? 1 : 0);
      p.video()[static_cast<std::size_t>(i)] = Cell{static_cast<uint8_t>(odd ? 0xB0 + k % 3 : 'a' + k % 26),
                                                    static_cast<uint8_t>((i / kScreenColumns) % 8 * 16 + 15 - k % 8)};
    }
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
    drawItem(p.video(), item, false, true);
    item = (item + 1) % kItems;
    drawItem(p.video(), item, true, true);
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
