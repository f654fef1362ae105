// A small program on the terminal platform for the end-to-end tests: it draws
// cells in several attributes, the 16 colours, boxes and the 256 glyphs, then
// shows the code of every key it reads on its keys row and acts on a few of
// them. Escape ends it.
//   t  a half-second tone          f  a pause, then a flush of the keyboard
//   w  waits up to 10 s for a key  p  prints a short job
//   h, b, n  hidden, block, normal cursor    m  moves the cursor right
//   F11  throws an exception       F12  aborts (a crash)
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/program.h"
#include "engines/objet/objet.h"
#include "platform/terminal/terminal.h"
#include "tests/e2e/terminal_probe.h"

namespace {

using exo::Cell;
using exo::operator""_cp;
using exo::Platform;

void put(Platform& p, int row, int column, std::string_view cp437, uint8_t attr) {
  for (const char c : cp437) {
    if (column >= exo::kScreenColumns) break;
    p.video()[static_cast<std::size_t>(row * exo::kScreenColumns + column++)] = Cell{static_cast<uint8_t>(c), attr};
  }
}

void clearRow(Platform& p, int row) { put(p, row, 0, std::string(exo::kScreenColumns, ' '), 0x07); }

void status(Platform& p, std::string_view text) {
  clearRow(p, exo::e2e::kStatusRow);
  put(p, exo::e2e::kStatusRow, 0, text, 0x07);
}

void draw(Platform& p) {
  for (int r = 0; r < exo::kScreenRows; ++r) clearRow(p, r);
  put(p, 0, 0, "Sonde du terminal", 0x1F);
  put(p, 0, 40, p.colourDisplay() ? "couleur" : "mono", 0x07);
  static constexpr uint8_t kSamples[] = {0x07, 0x0F, 0x01, 0x70, 0x00, 0x1F, 0x4E, 0xF6, 0x5F, 0x30, 0x8C, 0x09};
  for (std::size_t i = 0; i < std::size(kSamples); ++i) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const uint8_t a = kSamples[i];
    const char sample[] = {kHex[a >> 4], kHex[a & 15], '\x82', '\xDB'};
    put(p, 2, static_cast<int>(2 + i * 6), std::string_view(sample, 4), a);
  }
  put(p, 4, 2, "┌──────┐"_cp, 0x74);
  put(p, 5, 2, "│Boîte │"_cp, 0x74);
  put(p, 6, 2, "└──────┘▄"_cp, 0x74);
  put(p, 4, 14, "╔══════╗"_cp, 0x1E);
  put(p, 5, 14, "║Boîte ║"_cp, 0x1E);
  put(p, 6, 14, "╚══════╝"_cp, 0x1E);
  for (int b = 0; b < 256; ++b) {
    p.video()[static_cast<std::size_t>((8 + b / 32) * exo::kScreenColumns + 4 + b % 32)] = Cell{static_cast<uint8_t>(b), 0x07};
  }
  // Row 22: the 16 foregrounds on black, then the 8 backgrounds under white.
  for (int c = 0; c < 16; ++c) put(p, 22, c, "*", static_cast<uint8_t>(c));
  for (int c = 0; c < 8; ++c) put(p, 22, 16 + c, "*", static_cast<uint8_t>(c << 4 | 15));
  put(p, 24, 79, "#", 0x4E);
  p.setCursor(7, 18);
  p.setCursorShape(exo::CursorShape::Normal);
}

void probe(exo::Program& program) {
  Platform& p = program.platform;
  draw(p);
  std::vector<int> codes;
  bool extended = false;
  for (;;) {
    const uint8_t code = p.rawKey();
    codes.push_back(code);
    clearRow(p, exo::e2e::kKeysRow);
    put(p, exo::e2e::kKeysRow, 0, exo::e2e::latestCodes(codes), 0x07);
    const bool scanCode = extended;
    extended = !scanCode && code == 0;
    if (scanCode) {
      if (code == 133) throw std::runtime_error("F11");
      if (code == 134) std::abort();
      continue;
    }
    switch (code) {
      case 27: return;
      case 't': p.playTone(440, 0.5); break;
      case 'f':
        p.playTone(100, 0.6);
        p.flushKeyboard();
        status(p, "vidé"_cp);
        break;
      case 'w': {
        status(p, "attente"_cp);
        const bool key = p.waitForKey(10000);
        status(p, key ? "attente : oui"_cp : "attente : non"_cp);
        break;
      }
      case 'p': {
        const bool ready = p.printerReady();
        using namespace std::string_view_literals;
        const bool taken = ready && p.printJob("Ligne \x82t\x82\r\n\0fin\r\n"sv);
        status(p, std::string(ready ? "prête"_cp : "absente"_cp) + std::string(taken ? " pris"_cp : " refusé"_cp));
        break;
      }
      case 'h': p.setCursorShape(exo::CursorShape::Hidden); break;
      case 'b': p.setCursorShape(exo::CursorShape::Block); break;
      case 'n': p.setCursorShape(exo::CursorShape::Normal); break;
      case 'm': p.setCursor(p.cursorColumn() + 1, p.cursorRow()); break;
      default: break;
    }
  }
}

}  // namespace

int main() { return exo::runInTerminal(exo::objet::makeEngine, probe); }
