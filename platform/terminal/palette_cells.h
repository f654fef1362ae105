// The cells of the screen as bytes for a terminal with the 256-colour palette
// that speaks ECMA-48 (xterm, tmux, screen, VTE...): the 16 PC colours as the
// palette entries nearest to them (paletteColour), which no terminal theme
// changes, and blinking as SGR 5.
//
// For every run of changed cells on a row it sends one cursor positioning,
// then for each cell one SGR with only what changes (foreground, background,
// blinking, in one sequence) and the glyph in UTF-8. The terminal's colours
// are carried from one update to the next; whoever else draws on the terminal
// must call forget first.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace exo {

class PaletteCells {
 public:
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
    int foreground = -1;  // palette entry; -1 the terminal's default
    int background = -1;
    bool blink = false;
    friend bool operator==(const Sgr&, const Sgr&) = default;
  };
  void sendColours(std::string& out, const Sgr& wanted);

  Sgr current_;  // what the terminal is set to
};

}  // namespace exo
