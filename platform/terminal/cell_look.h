// How an attribute byte looks, as the two kinds of PC display adapter show it.
#pragma once

#include <array>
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

// The colours of the PC text screen (0xRRGGBB), as a colour adapter shows them.
inline constexpr uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The colour of entry 16 to 255 of the 256-colour palette: the 6 x 6 x 6 cube
// from 16, then 24 greys. Unlike entries 0 to 15, which follow the terminal's
// theme, terminals keep these as they are.
constexpr uint32_t paletteRgb(int entry) {
  if (entry >= 232) {
    const uint32_t grey = 8 + 10 * static_cast<uint32_t>(entry - 232);
    return grey << 16 | grey << 8 | grey;
  }
  constexpr uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int n = entry - 16;
  return kLevels[n / 36] << 16 | kLevels[n / 6 % 6] << 8 | kLevels[n % 6];
}

// The palette entry (16 to 255) nearest to a PC colour.
constexpr int nearestPaletteEntry(int pcColour) {
  const uint32_t want = kPcRgb[pcColour & 15];
  const auto distance = [](uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
      sum += d * d;
    }
    return sum;
  };
  int best = 16;
  for (int entry = 17; entry < 256; ++entry) {
    if (distance(paletteRgb(entry), want) < distance(paletteRgb(best), want)) best = entry;
  }
  return best;
}

inline constexpr std::array<int, 16> kPaletteOfPc = [] {
  std::array<int, 16> entries{};
  for (int pc = 0; pc < 16; ++pc) entries[static_cast<std::size_t>(pc)] = nearestPaletteEntry(pc);
  return entries;
}();

constexpr int paletteColour(int pcColour) { return kPaletteOfPc[static_cast<std::size_t>(pcColour & 15)]; }

}  // namespace exo
