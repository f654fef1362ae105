// What the two real seats (the terminal and the web seat) share about keys:
// the PC key codes of a typed character, with or without Ctrl and Alt (the
// keys then wait in a TypeAhead, platform/type_ahead.h).
#pragma once

#include <cstdint>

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

}  // namespace exo
