// Screens that the terminal byte test and the terminal benchmark send through
// a pseudo-terminal, and what a lean renderer sends for them.
//
// The lean renderer's bytes are counted from a table written out by hand:
// the palette entry of each PC colour (the entry of the 256-colour palette
// nearest to it) and the SGR parameters that set it. For every run of changed
// cells on a row it sends one cursor positioning (ESC [ row ; column H), an
// SGR only where the colours change, with only the parameters that change
// (38;5;N, 48;5;N, 5 or 25 for blinking) and the terminal's colours carried
// from run to run and from one update to the next, then the UTF-8 glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "platform/platform.h"

namespace exo::test {

// The 16 PC colours as palette entries: black, the six colours and light
// grey (A8A8A8) and dark grey (585858) of the grey ramp, brown as AF5F00,
// then the bright colours from the cube.
struct PaletteColour {
  int entry;
  std::string_view foreground;  // SGR parameters
  std::string_view background;
};
inline constexpr std::array<PaletteColour, 16> kPaletteColours = {{
    {16, "38;5;16", "48;5;16"},     // black
    {19, "38;5;19", "48;5;19"},     // blue 0000AA: 0000AF
    {34, "38;5;34", "48;5;34"},     // green 00AA00: 00AF00
    {37, "38;5;37", "48;5;37"},     // cyan 00AAAA: 00AFAF
    {124, "38;5;124", "48;5;124"},  // red AA0000: AF0000
    {127, "38;5;127", "48;5;127"},  // magenta AA00AA: AF00AF
    {130, "38;5;130", "48;5;130"},  // brown AA5500: AF5F00
    {248, "38;5;248", "48;5;248"},  // light grey AAAAAA: A8A8A8
    {240, "38;5;240", "48;5;240"},  // dark grey 555555: 585858
    {63, "38;5;63", "48;5;63"},     // light blue 5555FF: 5F5FFF
    {83, "38;5;83", "48;5;83"},     // light green 55FF55: 5FFF5F
    {87, "38;5;87", "48;5;87"},     // light cyan 55FFFF: 5FFFFF
    {203, "38;5;203", "48;5;203"},  // light red FF5555: FF5F5F
    {207, "38;5;207", "48;5;207"},  // light magenta FF55FF: FF5FFF
    {227, "38;5;227", "48;5;227"},  // yellow FFFF55: FFFF5F
    {231, "38;5;231", "48;5;231"},  // white FFFFFF
}};

// An attribute byte: foreground in bits 0 to 3, background in bits 4 to 6,
// bit 7 blinks.
inline const PaletteColour& foregroundOf(uint8_t attr) { return kPaletteColours[attr & 0x0F]; }
inline const PaletteColour& backgroundOf(uint8_t attr) { return kPaletteColours[(attr >> 4) & 0x07]; }
inline bool blinks(uint8_t attr) { return (attr & 0x80) != 0; }

class LeanRenderer {
 public:
  // The terminal's colours are those of an attribute (after a full screen, its last cell's).
  void assume(uint8_t attr) {
    known_ = true;
    attr_ = attr;
  }
  // The bytes that take the terminal from before to after.
  std::size_t update(const VideoMemory& before, const VideoMemory& after) {
    std::string out;
    for (int row = 0; row < kScreenRows; ++row) {
      const auto at = [row](int column) { return static_cast<std::size_t>(row * kScreenColumns + column); };
      for (int column = 0; column < kScreenColumns; ++column) {
        if (before[at(column)] == after[at(column)]) continue;
        out += "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
        for (; column < kScreenColumns && before[at(column)] != after[at(column)]; ++column) {
          const Cell cell = after[at(column)];
          colours(out, cell.attr);
          appendUtf8(out, kCp437Glyphs[cell.ch]);
        }
      }
    }
    return out.size();
  }

 private:
  void colours(std::string& out, uint8_t attr) {
    std::vector<std::string_view> parameters;
    if (!known_ || foregroundOf(attr).entry != foregroundOf(attr_).entry) parameters.push_back(foregroundOf(attr).foreground);
    if (!known_ || backgroundOf(attr).entry != backgroundOf(attr_).entry) parameters.push_back(backgroundOf(attr).background);
    if (known_ ? blinks(attr) != blinks(attr_) : blinks(attr)) parameters.push_back(blinks(attr) ? "5" : "25");
    assume(attr);
    if (parameters.empty()) return;
    out += "\033[";
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      if (i > 0) out += ';';
      out += parameters[i];
    }
    out += 'm';
  }

  bool known_ = false;
  uint8_t attr_ = 0;
};

inline void fill(VideoMemory& video, int row, int column, int width, uint8_t ch, uint8_t attr) {
  for (int c = column; c < column + width; ++c) video[static_cast<std::size_t>(row * kScreenColumns + c)] = Cell{ch, attr};
}

inline void text(VideoMemory& video, int row, int column, std::string_view cp437, uint8_t attr) {
  for (const char ch : cp437) video[static_cast<std::size_t>(row * kScreenColumns + column++)] = Cell{static_cast<uint8_t>(ch), attr};
}

// A teacher-menu-like screen: two columns of seven items of 14 characters
// on a cyan background, boxed or not; a move redraws the highlighted item in
// its normal colours and the next one highlighted.
inline constexpr int kMenuItems = 14;

inline void drawMenuItem(VideoMemory& video, int item, bool highlighted, bool withBox) {
  constexpr uint8_t kBox = 0x70, kFrame = 0x74, kHighlight = 0x4E;
  const int row = 3 + (item % 7) * 3, column = item < 7 ? 8 : 44;
  const uint8_t inside = highlighted ? kHighlight : kBox;
  const uint8_t frame = highlighted ? kHighlight : kFrame;
  text(video, row, column, "Charger exos. "_cp, inside);
  if (!withBox) return;
  fill(video, row - 1, column - 1, 16, 0xC4, frame);
  fill(video, row + 1, column - 1, 16, 0xC4, frame);
  text(video, row - 1, column - 1, "\xDA", frame);
  text(video, row - 1, column + 14, "\xBF", frame);
  text(video, row, column - 1, "\xB3", frame);
  text(video, row, column + 14, "\xB3", frame);
  text(video, row + 1, column - 1, "\xC0", frame);
  text(video, row + 1, column + 14, "\xD9", frame);
}

inline void drawMenuScreen(VideoMemory& video, bool withBox) {
  for (int r = 0; r < kScreenRows; ++r) fill(video, r, 0, kScreenColumns, ' ', 0x31);
  for (int i = 0; i < kMenuItems; ++i) drawMenuItem(video, i, i == 0, withBox);
}

// A screen where every cell differs from the one before: glyphs, and
// attributes of every foreground on each background by rows.
inline void drawRepaintScreen(VideoMemory& video, bool odd) {
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    const int k = i + (odd ? 1 : 0);
    video[static_cast<std::size_t>(i)] = Cell{static_cast<uint8_t>(odd ? 0xB0 + k % 3 : 'a' + k % 26),
                                              static_cast<uint8_t>((i / kScreenColumns) % 8 * 16 + 15 - k % 8)};
  }
}

}  // namespace exo::test
