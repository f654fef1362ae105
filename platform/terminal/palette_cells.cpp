/*
 * Turns the difference between two PC screens into terminal bytes. The colour strings are built
 * once, either in the fixed ECMA-48 form or from terminfo, and the constructor decides whether
 * they can be merged. Each update then walks the cells and appends cursor moves, colour changes
 * and glyphs to the caller's string. The colours last sent are remembered between updates, so the
 * bytes must reach the terminal complete and in order.
 */
#include "platform/terminal/palette_cells.h"

#include "core/cp437.h"
#include "platform/terminal/cell_look.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace exo {

namespace {

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

// The parameters of ESC [ parameters m, or nullopt for a string of another form.
std::optional<std::string> sgrParameters(std::string_view s) {
  // The shortest string taken has one parameter byte: ESC [ m alone would give an empty parameter,
  // which SGR reads as 0, a full reset.
  if (s.size() < 4 || !s.starts_with("\033[") || s.back() != 'm') return std::nullopt;
  // For ESC [ 38;5;1 m, 9 bytes, this takes 6 from offset 2: "38;5;1".
  const std::string_view parameters = s.substr(2, s.size() - 3);
  for (const char c : parameters) {
    if ((c < '0' || c > '9') && c != ';' && c != ':') return std::nullopt;
  }
  return std::string(parameters);
}

const char* terminfoString(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is no string capability and null for an absent one;
  // both, and an empty string, become nullptr.
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s ? s : nullptr;
}

}  // namespace

ColourStrings ecma48ColourStrings() {
  ColourStrings strings;
  for (int pc = 0; pc < 16; ++pc) {
    const std::string entry = std::to_string(paletteColour(pc));
    strings.foreground[static_cast<std::size_t>(pc)] = "\033[38;5;" + entry + "m";
    strings.background[static_cast<std::size_t>(pc)] = "\033[48;5;" + entry + "m";
  }
  return strings;
}

std::optional<ColourStrings> terminfoColourStrings() {
  // An absent number comes back negative, so it is refused here too.
  if (tigetnum("colors") < 256) return std::nullopt;
  // Direct colour: the strings take an RGB value.
  if (tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || terminfoString("RGB") != nullptr) return std::nullopt;
  const char* setaf = terminfoString("setaf");
  const char* setab = terminfoString("setab");
  if (setaf == nullptr || setab == nullptr) return std::nullopt;
  ColourStrings strings;
  for (int pc = 0; pc < 16; ++pc) {
    const auto k = static_cast<std::size_t>(pc);
    // tiparm reuses its buffer, so each result is copied before the next call.
    const char* fg = tiparm(setaf, paletteColour(pc));
    strings.foreground[k] = fg ? fg : "";
    const char* bg = tiparm(setab, paletteColour(pc));
    strings.background[k] = bg ? bg : "";
    if (strings.foreground[k].empty() || strings.background[k].empty()) return std::nullopt;
  }
  return strings;
}

PaletteCells::PaletteCells(const ColourStrings& strings) {
  for (std::size_t pc = 0; pc < 16; ++pc) {
    const auto fg = sgrParameters(strings.foreground[pc]);
    const auto bg = sgrParameters(strings.background[pc]);
    merged_ = merged_ && fg && bg;
    foreground_[pc] = fg ? *fg : strings.foreground[pc];
    background_[pc] = bg ? *bg : strings.background[pc];
  }
  // A single string of another form rules out merging; the whole strings replace the parameters
  // already stripped by the loop.
  if (!merged_) {
    foreground_ = strings.foreground;
    background_ = strings.background;
  }
}

void PaletteCells::sendColours(std::string& out, const Sgr& wanted) {
  if (wanted == current_) return;
  const auto fg = static_cast<std::size_t>(wanted.foreground);
  const auto bg = static_cast<std::size_t>(wanted.background);
  if (!merged_) {
    if (wanted.foreground != current_.foreground) out += foreground_[fg];
    if (wanted.background != current_.background) out += background_[bg];
    if (wanted.blink != current_.blink) out += wanted.blink ? "\033[5m" : "\033[25m";
    current_ = wanted;
    return;
  }
  // At least one attribute differs here, so the sequence never ends up as a bare ESC [ m, which
  // would reset everything.
  out += "\033[";
  bool first = true;
  const auto parameter = [&](std::string_view text) {
    if (!first) out += ';';
    first = false;
    out += text;
  };
  if (wanted.foreground != current_.foreground) parameter(foreground_[fg]);
  if (wanted.background != current_.background) parameter(background_[bg]);
  if (wanted.blink != current_.blink) parameter(wanted.blink ? "5" : "25");
  out += 'm';
  current_ = wanted;
}

void PaletteCells::update(std::string& out, const VideoMemory& video, const VideoMemory& shown, bool all,
                          std::string_view clearScreen) {
  if (all) {
    // The reset comes before the clearing because many terminals erase with the current
    // background.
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
      // Shares column with the outer loop: if columns 3 to 5 changed, it stops at 6, known to be
      // unchanged, and the outer loop goes on at 7.
      for (; column < kScreenColumns && (all || video[at(column)] != shown[at(column)]); ++column) {
        const Cell cell = video[at(column)];
        const CellLook look = colourLook(cell.attr);
        sendColours(out, Sgr{look.foreground, look.background, look.blink});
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
