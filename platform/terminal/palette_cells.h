// The cells of the screen as bytes for a terminal with the 256-colour palette
// that speaks ECMA-48 (xterm, tmux, screen, VTE...): the 16 PC colours as the
// palette entries nearest to them (paletteColour), which no terminal theme
// changes, and blinking as SGR 5.
//
// For every run of changed cells on a row it sends one cursor positioning,
// then for each cell one SGR with only what changes (foreground, background,
// blinking, in one sequence) and the glyph in UTF-8. The colours are written
// with the terminfo entry's own strings for the palette entries (ColourStrings):
// strings of the SGR form are merged into one sequence; others are sent as
// they are. The terminal's colours
// are carried from one update to the next; whoever else draws on the terminal
// must call forget first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace exo {

// The strings that set the foreground and the background to the palette
// entry of each PC colour (paletteColour).
struct ColourStrings {
  std::array<std::string, 16> foreground, background;
};
// The ECMA-48 form: ESC [ 38 ; 5 ; n m and ESC [ 48 ; 5 ; n m.
ColourStrings ecma48ColourStrings();
// The strings of the current terminfo entry (setupterm), when it has the
// 256-colour palette and its strings write its entries, whatever their
// form (rxvt-unicode's give ESC [ 38 ; 5 ; 1 m for colour 1); nullopt for an
// entry of 8 or 16 colours, of direct colours (its strings take RGB values,
// not palette entries) or without colour strings.
std::optional<ColourStrings> terminfoColourStrings();

class PaletteCells {
 public:
  PaletteCells() : PaletteCells(ecma48ColourStrings()) {}
  explicit PaletteCells(const ColourStrings& strings);

  // The bytes that take the terminal from shown to video. All: the screen is
  // cleared first (with clearScreen, in the terminal's default colours) and
  // every cell is sent.
  void update(std::string& out, const VideoMemory& video, const VideoMemory& shown, bool all,
              std::string_view clearScreen);
  // The bytes that put the terminal back in its default colours ("" when it
  // is in them), after which the terminal's colours are known again.
  std::string reset();

 private:
  struct Sgr {
    int foreground = -1;  // PC colour; -1 the terminal's default
    int background = -1;
    bool blink = false;
    friend bool operator==(const Sgr&, const Sgr&) = default;
  };
  void sendColours(std::string& out, const Sgr& wanted);

  // Per PC colour: the SGR parameters when every string is of the form
  // ESC [ parameters m (merged), else the whole strings.
  std::array<std::string, 16> foreground_, background_;
  bool merged_ = true;
  Sgr current_;  // what the terminal is set to
};

}  // namespace exo
