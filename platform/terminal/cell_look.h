// How an attribute byte looks, as the two kinds of PC display adapter show it.
#pragma once

#include <cstdint>

namespace exo {

struct CellLook {
  int foreground = -1;  // PC colour 0 to 15; -1 on a monochrome display
  int background = -1;  // PC colour 0 to 7; -1 on a monochrome display
  bool bright = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;  // the character is not shown
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// A colour adapter: foreground in the low four bits, background in bits 4 to
// 6, bit 7 blinks.
constexpr CellLook colourLook(uint8_t attr) {
  CellLook look;
  look.foreground = attr & 0x0F;
  look.background = (attr >> 4) & 0x07;
  look.blink = (attr & 0x80) != 0;
  return look;
}

// A monochrome adapter: black on black (foreground and background bits 0 to 2
// all 0) is invisible, foreground 0 on background 7 is reverse video, any
// other value is normal text; foreground 1 underlines, bit 3 is bright and
// bit 7 blinks.
constexpr CellLook monochromeLook(uint8_t attr) {
  CellLook look;
  const int foreground = attr & 0x07;
  const int background = (attr >> 4) & 0x07;
  if (foreground == 0 && background == 0) {
    look.invisible = true;
    return look;
  }
  look.reverse = foreground == 0 && background == 7;
  look.underline = foreground == 1;
  look.bright = (attr & 0x08) != 0;
  look.blink = (attr & 0x80) != 0;
  return look;
}

// ANSI colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white; 8 to 15 bright) of the PC colours (1 blue, 4 red, ...).
constexpr int ansiColour(int pcColour) {
  constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kLow[pcColour & 7] + (pcColour & 8);
}

}  // namespace exo
