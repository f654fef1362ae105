// The one page of grammar of exo-pronom: the subject group replaced by a
// subject pronoun, with its example and the eight pronouns.
#include "engines/pronom/explanations.h"

#include "core/cp437.h"
#include "engines/common/explanation_pages.h"

namespace exo::pronom {

namespace {

using common::ExplanationItem;
using enum common::ExplanationAttr;

// Each item gives row, column, attribute and text. The frame fills columns 2 to 13, so the block
// after it falls in column 14 and the half blocks of row 7, after one space, in columns 3 to 14:
// together they draw a shadow. The Box attribute marks both the group and "Elles", which shows
// what replaces what.
constexpr ExplanationItem kItems[] = {
    {2, 8, Plain, "On peut remplacer le groupe-sujet par un PRONOM SUJET."_cp},
    {3, 8, Plain, "─────────────────────────────────────────────────────"_cp},
    {4, 2, HighFrame, "┌──────────┐"_cp},
    {5, 2, HighFrame, "│ Exemple :│█"_cp},
    {6, 2, HighFrame, "└──────────┘█"_cp},
    {7, 2, High, " ▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {5, 18, Box, "Les petites filles "_cp},
    {5, 38, Plain, "jouent au ballon. "_cp},
    {7, 18, Box, "Elles"_cp},
    {7, 24, Plain, "jouent au ballon."_cp},
    {9, 2, High, "Les principaux pronoms sujets sont :"_cp},
    {10, 2, High, "──────────────────────────────────"_cp},
    {11, 2, Box, "┌────┐ ┌────┐ ┌────┐ ┌──────┐ ┌──────┐ ┌──────┐ ┌─────┐ ┌───────┐"_cp},
    {12, 2, Box, "│ je │ │ tu │ │ il │ │ elle │ │ nous │ │ vous │ │ ils │ │ elles │"_cp},
    {13, 2, Box, "└────┘ └────┘ └────┘ └──────┘ └──────┘ └──────┘ └─────┘ └───────┘"_cp},
};

constexpr common::ExplanationPage kPage{4, 5, 71, 15, kItems};

}  // namespace

// The call is qualified because it goes to the shared page code; what belongs to this engine is
// all in kPage.
void showExplanations(Program& program) { common::showExplanationPage(program, kPage); }

}  // namespace exo::pronom
