// The platform on a real terminal, through ncurses (wide characters).
//
// Screen: the 80 x 25 cells are drawn at the top left of the terminal, each
// CP437 character as its Unicode glyph, each attribute byte as a PC display
// adapter shows it (colour: 16 foreground and 8 background colours, bit 7
// blinking; monochrome when the terminal has no colours or when asked to be).
// A terminal with the 256-colour palette gets the PC's own colours, whatever
// its theme (see PaletteCells); one with 8 or 16 colours gets its first 8 or
// 16 palette entries.
// The video memory is shown whenever the program waits (for a key, a tone or
// a pause), and only the cells that changed since the last time are sent.
// A terminal smaller than 80 x 25 is asked to grow; until it is large enough
// it shows a short notice instead of the screen.
//
// Keyboard: bytes are read from the terminal in raw mode (Ctrl+C, Ctrl+Z,
// Ctrl+S and Ctrl+Q are plain keys), its keypad in the mode of the entry's
// key strings (smkx), and decoded by KeyDecoder; at most 15 keys wait, and
// the bell rings for a key that does not fit.
//
// Cursor: shown in each shape on every entry; drawn in the foreground colour
// of the cell it stands on once the terminal has told its own cursor colour,
// which it gets back at the end.
//
// Sound: the tones go to the sound card (TonePlayer); the bell is the
// terminal's own.
//
// The terminal is given back as it was on every way out: the destructor,
// the requests to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSTKFLT, SIGPWR, and the end of
// input: the waits throw TerminalEnded, so that the program unwinds and saves
// its work; the handlers only take note), and crashes (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGSYS, SIGTRAP: the handler restores it at once). SIGPIPE
// and SIGXFSZ end nothing: the write that caused them fails and says so.
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/palette_cells.h"
#include "platform/terminal/printer.h"
#include "platform/terminal/tone.h"

typedef struct screen SCREEN;

namespace exo {

struct TerminalOptions {
  int inputFd = 0;
  int outputFd = 1;
  std::string term;              // the terminal type; empty: $TERM
  bool handleSignals = true;     // own the process's signals (one terminal per process)
  bool askForSize = true;        // ask a small terminal to grow to 80 x 25
  bool monochrome = false;       // draw in monochrome even on a colour terminal (runInTerminal: NO_COLOR)
  PrinterDestination printer;    // where printouts go
  PrinterClock* printerClock = nullptr;  // the printer's job time is counted on it; null: the steady clock
  SoundDevice sound;             // where the tones go (not enabled: they are silent)
};

// Thrown out of the waiting calls when the program must end: a signal came
// (its number), or the terminal went away (SIGHUP).
using TerminalEnded = EndRequest;

class TerminalPlatform final : public Platform {
 public:
  // Empty when the terminal can be used, else a French message saying why not
  // (not a terminal, unknown or unusable TERM, no UTF-8 locale). Sets the
  // locale from the environment (a UTF-8 one when it is not).
  static std::string check(const TerminalOptions& options);
  // Takes over the terminal; nullptr and a French message when it cannot.
  static std::unique_ptr<TerminalPlatform> open(const TerminalOptions& options, std::string& error);

  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // Gives the terminal back; the platform shows nothing afterwards.
  void restore();
  // Shows the video memory: the cells that changed, the cursor.
  void present();
  // Forgets what the terminal shows: the next present draws everything.
  void invalidate() { full_ = true; }

  bool colourDisplay() const override { return colour_; }
  VideoMemory& video() override { return video_; }
  void setCursor(int column, int row) override;
  int cursorColumn() const override { return cursorColumn_; }
  int cursorRow() const override { return cursorRow_; }
  void setCursorShape(CursorShape shape) override { shape_ = shape; }
  void setBorder(uint8_t colour) override { border_ = colour; }  // a terminal has no border
  uint8_t rawKey() override;
  bool keyWaiting() override;
  void flushKeyboard() override;
  bool waitForKey(unsigned milliseconds) override;
  int keyPartsLeft() const override { return decoder_.partsLeft(); }
  void playTone(unsigned frequency, double seconds) override;
  void bell() override;
  bool printerReady() override { return printer_.ready(); }
  // A request to end while the printer waits on the job abandons it and
  // throws TerminalEnded.
  bool printJob(std::string_view cp437Bytes) override;

  // The signal of the first request to end that came (0: none), also one that
  // came while the program saved and waited for nothing.
  int stopRequest() const;
  // Ends the printer commands still running (see Printer::endJobs); a
  // further request to end cuts their grace time short.
  void endPrinterJobs() { printer_.endJobs(); }

  uint8_t border() const { return border_; }
  TonePlayer& tone() { return tone_; }

 private:
  using Clock = std::chrono::steady_clock;

  explicit TerminalPlatform(const TerminalOptions& options);
  bool start(std::string& error);
  void setUpColours();
  void prepareEmergencyRestore();
  void growIfSmall();
  void resized();
  void showNotice();
  void drawCell(int index);
  void presentPalette();
  void applyCursorShape();
  std::string endingBytes();
  std::string cursorColourString(const std::string& colour);
  std::string cursorColourChange();
  // Waits at most timeoutMs (-1: no limit) for input or a signal and takes
  // what came; throws TerminalEnded when the program must end.
  void pump(int timeoutMs);
  void readInput();
  void takeSignals();
  void settleEscape();
  int escapeWaitLeft() const;
  static int millisecondsUntil(Clock::time_point when);
  void sendRaw(std::string_view bytes);  // straight to the terminal, after what ncurses sent

  TerminalOptions options_;
  Printer printer_;
  SCREEN* screen_ = nullptr;
  FILE* outFile_ = nullptr;
  FILE* inFile_ = nullptr;
  termios savedTermios_{};
  bool signalsOwned_ = false;

  enum class Depth { Monochrome, Eight, Sixteen, Palette };
  Depth depth_ = Depth::Monochrome;
  bool colour_ = false;
  bool cursorStyles_ = false;  // DECSCUSR (terminfo Ss)
  bool cursorColours_ = false;  // the terminal was asked for its cursor colour
  bool colourAnswered_ = false;
  std::string cursorColourSet_;  // the cursor colour last sent; empty: the terminal's own
  std::string pendingStyle_;

  VideoMemory video_{};
  VideoMemory shown_{};
  bool full_ = true;
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  int cursorColumn_ = 0, cursorRow_ = 0;
  int shownColumn_ = -1, shownRow_ = -1;
  CursorShape shape_ = CursorShape::Normal;
  int shownShape_ = -1;
  uint8_t border_ = 0;

  PaletteCells paletteCells_;  // draws the cells at Depth::Palette, in place of ncurses
  std::string clearScreen_;

  TonePlayer tone_;

  KeyDecoder decoder_;
  Clock::time_point lastInput_{};
};

}  // namespace exo
