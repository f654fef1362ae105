/*
 * Plays the keyboard, screen, clock, sound and printer from memory, driven by a script. Keys,
 * refused keys and checks share one queue, script_, and are used up in order: rawKey and
 * keyWaiting first run the checks at its head, then look at the key behind them. Time moves only
 * through waitForKey and playTone, which also let scripted keys arrive. An end request is kept in
 * ended_ and thrown as EndRequest at a later call.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <utility>

namespace exo {

namespace {

// Shared by all the platforms of the process, not held by one object.
HeadlessPlatform::UnrunCheckReporter unrunCheckReporter = nullptr;

}  // namespace

HeadlessPlatform::HeadlessPlatform(bool colour) : colour_(colour) {}

HeadlessPlatform::~HeadlessPlatform() {
  if (unrunCheckReporter == nullptr) return;
  // Called from a destructor, so the reporter must not throw: an exception here would end the
  // process.
  for (const std::string& where : checksLeft()) unrunCheckReporter(where);
}

void HeadlessPlatform::reportUnrunChecksTo(UnrunCheckReporter reporter) { unrunCheckReporter = reporter; }

void HeadlessPlatform::type(std::string_view cp437Bytes) {
  for (const char c : cp437Bytes) key(static_cast<uint8_t>(c));
}

void HeadlessPlatform::key(uint8_t code, int partsLeft) {
  Scripted entry;
  entry.code = code;
  entry.partsLeft = partsLeft;
  script_.push_back(std::move(entry));
}

void HeadlessPlatform::typeJoined(std::string_view cp437Codes) {
  for (std::size_t i = 0; i < cp437Codes.size(); ++i) {
    // The count falls to 0 at the last code: three codes get 2, 1 and 0.
    key(static_cast<uint8_t>(cp437Codes[i]), static_cast<int>(cp437Codes.size() - 1 - i));
  }
}

void HeadlessPlatform::extended(uint8_t scanCode) {
  // An extended key takes two entries, a 0 and then its scan code, and so two calls of rawKey.
  key(0);
  key(scanCode);
}

void HeadlessPlatform::typeAhead(uint8_t code) { script_.push_back({code, true, false, false, {}, {}}); }

void HeadlessPlatform::refusedKey() { script_.push_back({0, false, true, false, {}, {}}); }
void HeadlessPlatform::pressDuringWait(uint8_t code) { script_.push_back({code, false, false, true, {}, {}}); }

// The keys pressed during a wait that come next in the script reach the keyboard buffer.
void HeadlessPlatform::keysArrive() {
  for (Scripted& s : script_) {
    // Checks are passed over, but the first key not meant for a wait ends the loop. With a check,
    // two wait keys and a plain key, both wait keys arrive and the plain one stays as it was.
    if (s.check) continue;
    if (!s.duringWait) break;
    s.duringWait = false;
    s.typedAhead = true;
  }
}

void HeadlessPlatform::check(std::function<void()> check, std::string where) {
  Scripted entry;
  entry.check = std::move(check);
  entry.where = std::move(where);
  script_.push_back(std::move(entry));
}

std::string HeadlessPlatform::place(const char* file, int line) { return std::string(file) + ":" + std::to_string(line); }

void HeadlessPlatform::hangUp(int signal, std::string where) {
  // Only records the signal when the script gets there; throwIfEnded raises it afterwards. The
  // check holds this, so the platform must stay at the same address.
  check([this, signal] { ended_ = signal; }, "the hang-up at " + where);
}

void HeadlessPlatform::throwIfEnded() const {
  if (ended_ != 0) throw EndRequest{ended_};
}

std::size_t HeadlessPlatform::keysLeft() const {
  // Counts entries, not key presses: an extended key counts as two, and a refused key counts too.
  return static_cast<std::size_t>(
      std::count_if(script_.begin(), script_.end(), [](const Scripted& s) { return !s.check; }));
}

std::vector<std::string> HeadlessPlatform::checksLeft() const {
  std::vector<std::string> places;
  for (const Scripted& s : script_) {
    if (s.check) places.push_back(s.where);
  }
  return places;
}

std::string HeadlessPlatform::row(int row) const { return text(row, 0, kScreenColumns); }

std::string HeadlessPlatform::text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length && c < kScreenColumns; ++c) {
    out += static_cast<char>(cell(row, c).ch);
  }
  return out;
}

void HeadlessPlatform::setCursor(int column, int row) {
  cursorColumn_ = column;
  cursorRow_ = row;
}

void HeadlessPlatform::runChecks() {
  while (!script_.empty() && (script_.front().check || script_.front().refused)) {
    if (script_.front().refused) {
      script_.pop_front();
      ++bells_;
      continue;
    }
    // Moved out and removed before it is called, so a check that uses the platform does not start
    // itself again.
    auto check = std::move(script_.front().check);
    script_.pop_front();
    check();
  }
}

uint8_t HeadlessPlatform::rawKey() {
  runChecks();
  // Comes after the checks, which may have set ended_, and before the empty test, so a hang-up at
  // the end of the script is not reported as a lack of keys.
  throwIfEnded();
  if (script_.empty()) {
    throw ScriptExhausted("the program asked for key " + std::to_string(keysRead_ + 1) +
                          " after the scripted keys ran out");
  }
  const uint8_t code = script_.front().code;
  partsLeft_ = script_.front().partsLeft;
  script_.pop_front();
  ++keysRead_;
  return code;
}

bool HeadlessPlatform::keyWaiting() {
  runChecks();
  throwIfEnded();
  // A plain scripted key does not count as waiting; it is there only for rawKey.
  return !script_.empty() && script_.front().typedAhead;
}

void HeadlessPlatform::flushKeyboard() {
  while (!script_.empty() && script_.front().typedAhead) script_.pop_front();
}

bool HeadlessPlatform::waitForKey(unsigned milliseconds) {
  if (keyWaiting()) return true;
  keysArrive();
  if (keyWaiting()) return true;  // pressed during the wait, which it ends
  // Reached only when no key came: 250 milliseconds add 0.25 to the clock. A wait ended by a key
  // leaves the clock alone.
  clock_ += milliseconds / 1000.0;
  return false;
}

void HeadlessPlatform::playTone(unsigned frequency, double seconds) {
  throwIfEnded();
  tones_.push_back({frequency, seconds});
  clock_ += seconds;
  // Keys scripted for the wait arrive once the tone is over, so the next keyWaiting can see them.
  keysArrive();
}

bool HeadlessPlatform::printJob(std::string_view cp437Bytes) {
  if (stopDuringJob_ != 0) {
    // The exchange clears the request, so it stops one job only, while ended_ keeps the signal for
    // later calls. Nothing is added to printed_.
    ended_ = std::exchange(stopDuringJob_, 0);
    throw EndRequest{ended_};
  }
  if (!printerReady_ || !printerAccepts_) return false;
  printed_.emplace_back(cp437Bytes);
  return true;
}

}  // namespace exo
