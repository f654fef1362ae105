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
// an escape sequence ever comes out as ordinary keys.
//
// Characters come out as characterKey and modifiedCharacterKey give them
// (platform/keyboard.h), the table the web seat uses too; a refused character
// leaves a mark in its place among the codes, for which the platform rings
// the bell.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace exo {

class KeyDecoder {
 public:
  void feed(uint8_t byte);
  void feed(std::string_view bytes);

  // No byte has come for the escape delay: an unfinished sequence is taken as
  // it stands (a lone Escape is the Escape key, "ESC O" is Alt+O).
  void expire();

  // True while a sequence or a UTF-8 character is half received.
  bool partial() const { return state_ != State::Ground; }

  // True when a code is next (a refused character stands before it until
  // takeRefusals has taken it).
  bool ready() const { return !codes_.empty() && codes_.front() != kRefusal; }
  uint8_t pop();  // the next code; ready() must be true
  // The codes that still come of the character whose code pop gave last (1
  // after the o of oe), 0 for every other key.
  int partsLeft() const { return partsLeft_; }
  // Takes the refused characters that stand before the next code (all of
  // them when no code follows) and tells how many there were.
  int takeRefusals();

  // Drops every decoded code, and the key still being received when its
  // last bytes come: everything typed so far is lost, and the tail of a
  // sequence cut by the flush never turns into ordinary keys. An extended
  // key stays whole: the scan code of one whose 0 was taken is kept.
  void dropAll();

 private:
  enum class State { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8, MouseX10 };

  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void csi(uint8_t byte);
  void ss3(uint8_t byte);
  void utf8(uint8_t byte);
  void finishCsi(uint8_t final);
  void finishCodepoint(char32_t c, unsigned modifiers);
  void finishCharacter(char32_t c);
  void typed(const TypedKey& key);
  void key(uint8_t code);
  void keys(uint8_t first, uint8_t second);  // one character typed as two letters
  void extended(uint8_t scanCode);
  void refused();  // a character without a key code
  void nothing();  // the sequence ends without a key
  void push(uint16_t entry);

  static constexpr uint16_t kRefusal = 0x100;  // the mark of a refused character among the codes
  static constexpr uint16_t kJoined = 0x200;   // the code's character goes on in the next code

  State state_ = State::Ground;
  std::string params_;  // parameter and intermediate bytes of a CSI or SS3
  bool overlong_ = false;
  char32_t codepoint_ = 0;
  int utf8Left_ = 0;
  char32_t utf8Min_ = 0;
  bool altPrefix_ = false;  // the UTF-8 character came after an Escape
  int mouseLeft_ = 0;
  bool dropCurrent_ = false;
  bool scanPending_ = false;  // the 0 of an extended key was taken, its scan code not yet
  int partsLeft_ = 0;
  std::deque<uint16_t> codes_;  // codes, and kRefusal marks
};

}  // namespace exo
