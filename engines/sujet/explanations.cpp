// The page of grammar of exo-sujet: the subject group is recognised by
// framing it with "C'est ... qui", shown on the cat of the neighbour.
#include "engines/sujet/explanations.h"

#include "core/cp437.h"
#include "core/program.h"
#include "engines/objet/explanations.h"

namespace exo::sujet {

namespace {

enum Attr : uint8_t { Plain, Box, High, HighFrame };  // as objet::schemeAttr names them

struct Item {
  uint8_t row, column;
  Attr attr;
  std::string_view text;
};

constexpr Item kItems[] = {
    {2, 9, Plain, "Pour reconnaître le groupe-sujet,"_cp},
    {3, 9, Plain, "on l'encadre par 'C'est ... qui'."_cp},
    {4, 9, Plain, "──────────────────────────────── "_cp},
    {5, 2, HighFrame, "┌──────────┐"_cp},
    {6, 2, HighFrame, "│ Exemple :│█"_cp},
    {7, 2, HighFrame, "└──────────┘█"_cp},
    {8, 2, High, " ▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {10, 2, Box, "Le chat de ma voisine"_cp},
    {10, 24, Plain, "miaule sur le toit. "_cp},
    {12, 2, High, "C'est"_cp},
    {12, 8, Box, "le chat de ma voisine"_cp},
    {12, 30, High, "qui"_cp},
    {12, 34, Plain, "miaule sur le toit."_cp},
};

}  // namespace

int showExplanations(Program& program) {
  Screen& s = program.screen;
  s.selectScheme(11);
  s.closeCurrentWindow();
  s.currentWindow = s.openWindow(13, 5, 56, 15, s.scheme.boxAttr, s.scheme.frameAttr);
  for (const Item& item : kItems) {
    s.windowText(s.currentWindow, item.column, item.row, item.text, objet::schemeAttr(s.scheme, item.attr), 0);
  }
  return 0;
}

}  // namespace exo::sujet
