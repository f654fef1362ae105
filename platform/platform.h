// The seam between the programs and the machine they run on: the 80 x 25 text
// screen with its cursor and border, the keyboard, the speaker, the clock and
// the printer. Everything above it is written against this interface only;
// platform/terminal draws on a real terminal, platform/headless in memory.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace exo {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// One character cell of the text screen: a CP437 character and its attribute
// byte (background x 16 + foreground; bit 7 blinks on a colour adapter).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The text video memory: cell (row, column) is at index row x 80 + column.
using VideoMemory = std::array<Cell, kScreenRows * kScreenColumns>;

enum class CursorShape : uint8_t { Normal, Block, Hidden };

// Thrown out of the waiting calls (the key reads, waitForKey, playTone) when
// the program must end: its terminal went away (SIGHUP, end of input) or it
// was told to stop (SIGTERM...). The program unwinds to its entry, saves what
// would be lost, and ends by that signal.
struct EndRequest {
  int signal;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Screen. The programs write into the video memory directly; the platform
  // shows it whenever the program waits (for a key, a tone or a pause).
  virtual bool colourDisplay() const = 0;
  virtual VideoMemory& video() = 0;
  virtual void setCursor(int column, int row) = 0;
  virtual int cursorColumn() const = 0;
  virtual int cursorRow() const = 0;
  virtual void setCursorShape(CursorShape shape) = 0;
  virtual void setBorder(uint8_t colour) = 0;

  // Keyboard: one byte per read; an extended key gives 0 and then its PC scan
  // code. rawKey waits for a key, keyWaiting does not wait, flushKeyboard
  // drops everything typed so far.
  virtual uint8_t rawKey() = 0;
  virtual bool keyWaiting() = 0;
  virtual void flushKeyboard() = 0;
  // Waits until a key is waiting or the time has passed; true when a key waits.
  virtual bool waitForKey(unsigned milliseconds) = 0;
  // One character typed may come as several codes (the ligature oe, which
  // CP437 lacks, as o and e): after rawKey gave the first of them, the number
  // of codes that still come of that character; 0 for every other key.
  virtual int keyPartsLeft() const = 0;

  // Sound. playTone returns when the tone has ended; keys typed meanwhile
  // stay in the type-ahead.
  virtual void playTone(unsigned frequency, double seconds) = 0;
  virtual void bell() = 0;

  // Printer. printerReady tells whether a job can be taken now; printJob
  // sends one whole job of CP437 bytes and tells whether it was taken.
  virtual bool printerReady() = 0;
  virtual bool printJob(std::string_view cp437Bytes) = 0;
};

}  // namespace exo
