// The page of grammar of exo-sujet: the subject group is recognised by
// framing it with "C'est ... qui", shown on the cat of the neighbour.
#include "engines/sujet/explanations.h"

#include "core/cp437.h"
#include "engines/common/explanation_pages.h"

namespace exo::sujet {

namespace {

using common::ExplanationItem;
using enum common::ExplanationAttr;

constexpr ExplanationItem kItems[] = {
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

constexpr common::ExplanationPage kPage{13, 5, 56, 15, kItems};

}  // namespace

int showExplanations(Program& program) {
  common::showExplanationPage(program, kPage);
  return 0;
}

}  // namespace exo::sujet
