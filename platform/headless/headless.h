// A platform in memory for tests: cells and cursor that a test reads back,
// scripted keys, a virtual clock (tones and pauses take no real time) and a
// printer that keeps its jobs.
//
// Scripted keys behave like a person typing: a key arrives when the program
// blocks waiting for one, so flushing the keyboard never eats the script. A key
// marked as typed ahead is already in the keyboard buffer when the program
// looks (keyWaiting sees it, a flush drops it). A key pressed during a wait
// reaches the keyboard buffer while the program next plays a tone or waits
// for a key with a time limit (and is typed ahead from then on). A program
// that asks for a key after the script is exhausted gets a ScriptExhausted
// exception; after a scripted hang-up, an EndRequest. A check still queued
// when the platform goes away never ran: it is reported (see
// reportUnrunChecksTo), so that a test cannot pass on a check it never made.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace exo {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(bool colour = true);
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // Who hears of the checks that never ran, with the place each was queued
  // from: the tests make each a failure. Nobody by default (the guide's
  // pictures and the fuzzers check for themselves).
  using UnrunCheckReporter = void (*)(const std::string& where);
  static void reportUnrunChecksTo(UnrunCheckReporter reporter);

  // Script. Keys are bytes as the program reads them (extended keys as 0 and
  // the scan code). A check runs when the program asks for the next key.
  void type(std::string_view cp437Bytes);
  // partsLeft: the codes that still come of the same character typed.
  void key(uint8_t code, int partsLeft = 0);
  // One character typed that the keyboard gives as several codes (oe as o and e).
  void typeJoined(std::string_view cp437Codes);
  void extended(uint8_t scanCode);
  void typeAhead(uint8_t code);
  // A character typed that gives no key code (it has no CP437 form): when the
  // program comes to it, the bell rings and the program reads on, as on the
  // terminal.
  void refusedKey();
  void pressDuringWait(uint8_t code);
  // where: the place the check was queued from (the caller's file and
  // line), named if it never runs.
  void check(std::function<void()> check, std::string where = place(__builtin_FILE(), __builtin_LINE()));
  // The terminal goes away (SIGHUP) or the program is told to stop (SIGTERM...)
  // at this point of the script: this wait and every later one throw EndRequest.
  void hangUp(int signal, std::string where = place(__builtin_FILE(), __builtin_LINE()));
  static std::string place(const char* file, int line);
  std::size_t keysLeft() const;
  // The places of the checks still queued.
  std::vector<std::string> checksLeft() const;
  // Forgets the rest of the script, its checks with it: for a test whose
  // program may end anywhere in its keys (random keys).
  void dropScript() { script_.clear(); }

  // What the program did.
  const VideoMemory& cells() const { return video_; }
  Cell cell(int row, int column) const { return video_[static_cast<std::size_t>(row * kScreenColumns + column)]; }
  std::string row(int row) const;  // the row's characters in CP437
  std::string text(int row, int column, int length) const;
  CursorShape cursorShape() const { return shape_; }
  uint8_t border() const { return border_; }
  struct Tone {
    unsigned frequency;
    double seconds;
  };
  const std::vector<Tone>& tones() const { return tones_; }
  int bells() const { return bells_; }
  double clockSeconds() const { return clock_; }
  const std::vector<std::string>& printed() const { return printed_; }
  int keysRead() const { return keysRead_; }

  // Settings of the test.
  void setPrinterReady(bool ready) { printerReady_ = ready; }
  void setPrinterAccepts(bool accepts) { printerAccepts_ = accepts; }
  // A request to end (SIGTERM...) comes while the printer takes the next job:
  // the job is abandoned, the call throws EndRequest, and so does every later wait.
  void stopDuringNextJob(int signal) { stopDuringJob_ = signal; }
  void setColour(bool colour) { colour_ = colour; }

  // Platform
  bool colourDisplay() const override { return colour_; }
  VideoMemory& video() override { return video_; }
  void setCursor(int column, int row) override;
  int cursorColumn() const override { return cursorColumn_; }
  int cursorRow() const override { return cursorRow_; }
  void setCursorShape(CursorShape shape) override { shape_ = shape; }
  void setBorder(uint8_t colour) override { border_ = colour; }
  uint8_t rawKey() override;
  bool keyWaiting() override;
  void flushKeyboard() override;
  bool waitForKey(unsigned milliseconds) override;
  int keyPartsLeft() const override { return partsLeft_; }
  void playTone(unsigned frequency, double seconds) override;
  void bell() override { ++bells_; }
  bool printerReady() override { return printerReady_; }
  bool printJob(std::string_view cp437Bytes) override;

 private:
  struct Scripted {
    uint8_t code = 0;
    bool typedAhead = false;
    bool refused = false;
    bool duringWait = false;  // not yet arrived: the next tone or timed wait brings it
    std::function<void()> check;
    std::string where;  // of a check
    int partsLeft = 0;  // the codes that still come of the same character typed
  };
  void runChecks();
  void throwIfEnded() const;
  void keysArrive();

  bool colour_;
  VideoMemory video_{};
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  CursorShape shape_ = CursorShape::Normal;
  uint8_t border_ = 0;
  std::deque<Scripted> script_;
  std::vector<Tone> tones_;
  int bells_ = 0;
  double clock_ = 0;
  bool printerReady_ = true;
  bool printerAccepts_ = true;
  int stopDuringJob_ = 0;
  std::vector<std::string> printed_;
  int keysRead_ = 0;
  int partsLeft_ = 0;
  int ended_ = 0;
};

}  // namespace exo
