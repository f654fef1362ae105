// Turns the bytes that a terminal sends for the keys into the key codes of
// the PC keyboard: an ordinary key as its CP437 code, an extended key as 0
// followed by its scan code. It does no I/O: bytes go in, codes come out, and
// the caller says when no byte has come for a while (which is how a lone
// Escape is told from the start of a sequence).
//
// Every common variant is accepted whatever the terminfo entry says (a TERM
// that does not match the terminal sends sequences its entry does not list):
// CSI and SS3 cursor keys, "ESC [ n ~" editing and function keys, the Linux
// console's "ESC [ [ A" function keys, CSI u and modifyOtherKeys forms, Alt as
// an Escape prefix, UTF-8 characters. Sequences without a PC key (mouse
// reports, focus events, answers to queries) are swallowed whole: no part of
// an escape sequence ever comes out as ordinary keys. The strings that the
// terminfo entry names for the keys (setKeyStrings) are read as those keys
// too, before the built-in table: st sends "ESC [ 4 h" for Insert.
//
// The keys wait in a TypeAhead of 15; a key that does not fit is counted
// (takeOverflows), and the platform rings the bell for it.
//
// The terminal's answer to the query of its cursor colour (OSC 12) is kept
// (cursorColour); other OSC strings are swallowed.
//
// Characters come out as their CP437 code, with three exceptions: the
// no-break spaces are spaces (the CP437 no-break space, FFh, is the end
// marker of a pupil's work log: no key ever comes out as FFh); the ligatures
// oe and OE, which CP437 lacks, come out as their two letters; any other
// character without a CP437 form is refused: it leaves a mark in its place
// among the codes, for which the platform rings the bell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/type_ahead.h"

namespace exo {

class KeyDecoder {
 public:
  // The terminfo entry's strings of the extended keys, each with its scan
  // code; only strings that start with Escape are taken (a key string of
  // plain control bytes, such as Backspace for the left arrow, would take
  // the key from its own code).
  void setKeyStrings(std::vector<std::pair<std::string, uint8_t>> strings);

  void feed(uint8_t byte);
  void feed(std::string_view bytes);

  // No byte has come for the escape delay: an unfinished sequence is taken as
  // it stands (a lone Escape is the Escape key, "ESC O" is Alt+O).
  void expire();

  // True while a sequence or a UTF-8 character is half received.
  bool partial() const { return state_ != State::Ground; }

  // True when a code is next (a refused character stands before it until
  // takeRefusals has taken it).
  bool ready() const { return typeAhead_.ready(); }
  uint8_t pop() { return typeAhead_.pop(); }  // the next code; ready() must be true
  // The codes that still come of the character whose code pop gave last (1
  // after the o of oe), 0 for every other key.
  int partsLeft() const { return typeAhead_.partsLeft(); }
  // Takes the refused characters that stand before the next code (all of
  // them when no code follows) and tells how many there were.
  int takeRefusals() { return typeAhead_.takeRefusals(); }
  // The keys that did not fit in the type-ahead since the last call.
  int takeOverflows() { return std::exchange(overflows_, 0); }

  // The cursor colour that the terminal answered (the text after "12;",
  // such as "rgb:cccc/cccc/cccc"), once it has.
  const std::optional<std::string>& cursorColour() const { return cursorColour_; }

  // Drops every decoded code, and the key still being received when its
  // last bytes come: everything typed so far is lost, and the tail of a
  // sequence cut by the flush never turns into ordinary keys. An extended
  // key stays whole: the scan code of one whose 0 was taken is kept.
  void dropAll();

 private:
  enum class State { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8, MouseX10, Osc, OscEscape };

  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void csi(uint8_t byte);
  void ss3(uint8_t byte);
  void utf8(uint8_t byte);
  void osc(uint8_t byte);
  void finishOsc();
  bool keyString(uint8_t byte);  // the byte ends one of the terminfo entry's key strings
  void finishCsi(uint8_t final);
  void finishCodepoint(char32_t c, unsigned modifiers);
  void finishCharacter(char32_t c);
  void key(uint8_t code);
  void keys(uint8_t first, uint8_t second);  // one character typed as two letters
  void extended(uint8_t scanCode);
  void refused();  // a character without a key code
  void nothing();  // the sequence ends without a key
  void accepted(bool kept);

  State state_ = State::Ground;
  std::string params_;  // parameter and intermediate bytes of a CSI or SS3
  bool overlong_ = false;
  char32_t codepoint_ = 0;
  int utf8Left_ = 0;
  char32_t utf8Min_ = 0;
  bool altPrefix_ = false;  // the UTF-8 character came after an Escape
  int mouseLeft_ = 0;
  bool dropCurrent_ = false;
  TypeAhead typeAhead_;
  int overflows_ = 0;
  std::vector<std::pair<std::string, uint8_t>> keyStrings_;
  std::string sequence_;  // the bytes of the escape sequence so far, from its Escape
  std::string oscText_;
  std::optional<std::string> cursorColour_;
};

// The terminfo capabilities of the extended keys, with their PC scan codes.
struct KeyCapability {
  const char* name;
  uint8_t scanCode;
};
inline constexpr int kKeyCapabilityCount = 23;
extern const KeyCapability kKeyCapabilities[kKeyCapabilityCount];

// The PC scan code of a key of the US layout by its unshifted character
// (letters in either case), as Alt gives it; 0 when Alt+that key has none.
uint8_t altScanCode(char c);

}  // namespace exo
