// What the two real seats (the terminal and the web seat) share about keys:
// the PC key codes of a typed character, with or without Ctrl and Alt, and the
// type-ahead that holds at most 15 keys, as the PC's keyboard buffer did.
#pragma once

#include <cstdint>
#include <deque>

namespace exo {

// The key codes one typed character gives.
struct TypedKey {
  enum class Kind : uint8_t {
    None,      // no key (a control character that is no key, a modifier alone)
    Key,       // first: an ordinary key's code
    Extended,  // first: the scan code of an extended key (read as 0, then it)
    TwoKeys,   // first, second: one character typed as two letters (oe)
    Refused,   // a character without a CP437 form: the bell rings for it
  };
  Kind kind = Kind::None;
  uint8_t first = 0;
  uint8_t second = 0;
  friend bool operator==(const TypedKey&, const TypedKey&) = default;
};

// Modifier bits, as xterm's "1 + bits" parameter counts them.
namespace modifier {
inline constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;
}

// A character typed alone. Characters come out as their CP437 code, with
// three exceptions: the no-break spaces are spaces (the CP437 no-break space,
// FFh, is the end marker of a pupil's work log: no key ever comes out as
// FFh); the ligatures oe and OE, which CP437 lacks, come out as their two
// letters; any other character without a CP437 form is refused. The C1
// controls are no key; the glyphs of the control range (a typed U+263A) are
// refused, since they would come out as control keys.
TypedKey characterKey(char32_t c);

// A character typed with modifiers (Alt or Meta: the extended Alt key by its
// place on the keyboard; Ctrl: the control code), or alone.
TypedKey modifiedCharacterKey(char32_t c, unsigned modifiers);

// The PC scan code of a key of the US layout by its unshifted character
// (letters in either case), as Alt gives it; 0 when Alt+that key has none.
uint8_t altScanCode(char c);

// The keys typed and not yet read: at most 15 keys wait (a key that does not
// fit is not taken, and the caller rings the bell for it). An extended key is
// one key read in two bytes: 0, then its scan code. A refused character waits
// among the keys as a mark, for which the bell rings when the program comes
// to it; the marks take no room of the 15.
class TypeAhead {
 public:
  static constexpr int kCapacity = 15;

  // False when 15 keys already wait: the key is dropped.
  bool push(const TypedKey& key);
  int keys() const { return keys_; }

  // True when a code is next (a refused character stands before it until
  // takeRefusals has taken it).
  bool ready() const { return !codes_.empty() && codes_.front() != kRefusal; }
  uint8_t pop();  // the next code; ready() must be true
  // After pop: the codes that still come of the same character typed (1 after
  // the o of oe), 0 for every other key.
  int partsLeft() const { return partsLeft_; }
  // Takes the refused characters that stand before the next code (all of
  // them when no code follows) and tells how many there were.
  int takeRefusals();
  // Drops every key typed so far. An extended key stays whole: the scan code
  // of one whose 0 was taken is kept.
  void dropAll();

 private:
  static constexpr uint16_t kRefusal = 0x100;
  static constexpr uint16_t kScan = 0x200;    // a scan code, the second byte of its key
  static constexpr uint16_t kJoined = 0x400;  // the code's character goes on in the next code
  void pushCode(uint16_t entry) { codes_.push_back(entry); }

  std::deque<uint16_t> codes_;
  int keys_ = 0;  // keys waiting, an extended key counted once
  int refusals_ = 0;
  int partsLeft_ = 0;
};

}  // namespace exo
