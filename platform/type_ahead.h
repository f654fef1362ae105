// The keyboard's type-ahead of a platform that reads a real keyboard (the
// terminal, the web seat): the keys typed and not read yet, at most 15 of
// them, as the PC's keyboard buffer held. A key that does not fit is refused,
// and the platform rings the bell for it as the PC did: a key held down
// cannot queue seconds of moves behind the tone of each one.
//
// An ordinary key is one entry, its CP437 code; an extended key is one entry
// too, read as 0 and then its scan code. A refused character (one without a
// key code) takes an entry as well: the bell rings for it when the program
// comes to it. A character typed as two letters (oe) takes two entries, both
// or none, and is read as one: partsLeft tells that the second follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace exo {

class TypeAhead {
 public:
  static constexpr std::size_t kCapacity = 15;

  // Each keeps the key and returns true, or returns false when the
  // type-ahead is full.
  bool key(uint8_t code) { return add(Kind::Key, code); }
  bool extendedKey(uint8_t scanCode) { return add(Kind::Extended, scanCode); }
  bool refusal() { return add(Kind::Refusal, 0); }
  bool keys(uint8_t first, uint8_t second) {
    if (entries_.size() + 2 > kCapacity) return false;
    entries_.push_back(Entry{Kind::Key, first, true});
    entries_.push_back(Entry{Kind::Key, second, false});
    return true;
  }

  std::size_t size() const { return entries_.size(); }
  // True when a code is next (a refusal stands before it until takeRefusals).
  bool ready() const { return scanPending_ || (!entries_.empty() && entries_.front().kind != Kind::Refusal); }
  // The next code; ready() must be true.
  uint8_t pop() {
    partsLeft_ = 0;
    if (scanPending_) {
      scanPending_ = false;
      return pendingScan_;
    }
    const Entry entry = entries_.front();
    entries_.pop_front();
    partsLeft_ = entry.joined ? 1 : 0;
    if (entry.kind == Kind::Extended) {
      scanPending_ = true;
      pendingScan_ = entry.code;
      return 0;
    }
    return entry.code;
  }
  // The codes that still come of the character whose code pop gave last (1
  // after the o of oe), 0 for every other key.
  int partsLeft() const { return partsLeft_; }
  // Takes the refusals that stand before the next code (all of them when no
  // code follows) and tells how many there were.
  int takeRefusals() {
    int count = 0;
    while (!scanPending_ && !entries_.empty() && entries_.front().kind == Kind::Refusal) {
      entries_.pop_front();
      ++count;
    }
    return count;
  }
  // Drops every key typed so far. An extended key stays whole: the scan code
  // of one whose 0 was read is kept.
  void clear() { entries_.clear(); }

 private:
  enum class Kind : uint8_t { Key, Extended, Refusal };
  struct Entry {
    Kind kind;
    uint8_t code;
    bool joined = false;  // the character goes on in the next entry
  };
  bool add(Kind kind, uint8_t code) {
    if (entries_.size() >= kCapacity) return false;
    entries_.push_back(Entry{kind, code, false});
    return true;
  }

  std::deque<Entry> entries_;
  bool scanPending_ = false;  // the 0 of an extended key was read, its scan code not yet
  uint8_t pendingScan_ = 0;
  int partsLeft_ = 0;
};

}  // namespace exo
