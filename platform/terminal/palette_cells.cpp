#include "platform/terminal/palette_cells.h"

#include "core/cp437.h"
#include "platform/terminal/cell_look.h"

namespace exo {

namespace {

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

void PaletteCells::sendColours(std::string& out, const Sgr& wanted) {
  if (wanted == current_) return;
  out += "\033[";
  bool first = true;
  const auto parameter = [&](std::string_view text, int number) {
    if (!first) out += ';';
    first = false;
    out += text;
    if (number >= 0) appendNumber(out, number);
  };
  if (wanted.foreground != current_.foreground) parameter("38;5;", wanted.foreground);
  if (wanted.background != current_.background) parameter("48;5;", wanted.background);
  if (wanted.blink != current_.blink) parameter(wanted.blink ? "5" : "25", -1);
  out += 'm';
  current_ = wanted;
}

void PaletteCells::update(std::string& out, const VideoMemory& video, const VideoMemory& shown, bool all,
                          std::string_view clearScreen) {
  if (all) {
    out += "\033[0m";
    current_ = Sgr{};
    out += clearScreen;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    const auto at = [&](int column) { return static_cast<std::size_t>(row * kScreenColumns + column); };
    for (int column = 0; column < kScreenColumns; ++column) {
      if (!all && video[at(column)] == shown[at(column)]) continue;
      out += "\033[";
      appendNumber(out, row + 1);
      out += ';';
      appendNumber(out, column + 1);
      out += 'H';
      for (; column < kScreenColumns && (all || video[at(column)] != shown[at(column)]); ++column) {
        const Cell cell = video[at(column)];
        const CellLook look = colourLook(cell.attr);
        sendColours(out, Sgr{paletteColour(look.foreground), paletteColour(look.background), look.blink});
        appendUtf8(out, kCp437Glyphs[cell.ch]);
      }
    }
  }
}

std::string PaletteCells::reset() {
  if (current_ == Sgr{}) return {};
  current_ = Sgr{};
  return "\033[0m";
}

}  // namespace exo
