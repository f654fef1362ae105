// The three pages of grammar of exo-phrase: the sentence complement, its
// moves to three places, and its deletion.
#include "engines/phrase/explanations.h"

#include "core/cp437.h"
#include "engines/common/explanation_pages.h"

namespace exo::phrase {

namespace {

using common::ExplanationItem;
using common::ExplanationPage;
using enum common::ExplanationAttr;

// Each item gives a row, a column, an attribute and a text; rows start again on every page. Entry
// 0 is empty so that the page ranges can count from 1. A sentence is cut into several items where
// the complement needs the Box attribute, and each column follows from the text before it: on row
// 17, "Le chat, " has 9 characters from column 3, so the complement starts at 12, and its 15
// characters put the verb at 27. The blocks right of and below a HighFrame box form its shadow and
// must follow its width.
constexpr ExplanationItem kItems[41] = {
    {},
    // Page 1: the sentence complement and its two operations
    {1, 2, Plain, "┌───────────────────────────────────────┐"_cp},
    {2, 2, Plain, "│  La phrase peut avoir un complément   │"_cp},
    {3, 2, Plain, "│  (quelquefois appelé groupe libre) :  │"_cp},
    {4, 2, Plain, "└───────────────────────────────────────┘"_cp},
    {5, 9, HighFrame, "┌─────────────────────────┐"_cp},
    {6, 9, HighFrame, "│ Le complément de phrase │█"_cp},
    {7, 9, HighFrame, "└─────────────────────────┘█"_cp},
    {8, 9, High, "  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {9, 2, High, "  peut subir deux sortes d'opérations :"_cp},
    {10, 2, Plain, "          ┌──────────────────┐"_cp},
    {11, 2, Plain, "          │ Les déplacements │"_cp},
    {12, 2, Plain, "          └──────────────────┘"_cp},
    {13, 2, Plain, "           ┌────────────────┐"_cp},
    {14, 2, Plain, "           │ La suppression │"_cp},
    {15, 2, Plain, "           └────────────────┘"_cp},
    // Page 2: the three places of a move
    {2, 12, HighFrame, "┌──────────────────┐"_cp},
    {3, 12, HighFrame, "│ Les déplacements │█"_cp},
    {4, 12, HighFrame, "└──────────────────┘█"_cp},
    {5, 12, High, "  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {6, 2, High, " ┌────────────────────────────┐"_cp},
    {7, 2, High, " │  1 - En tête de phrase :   │"_cp},
    {8, 2, High, " └────────────────────────────┘"_cp},
    {9, 3, Box, "Sous la table, "_cp},
    {9, 19, Plain, "le chat lape son lait."_cp},
    {10, 2, High, " ┌────────────────────────────┐"_cp},
    {11, 2, High, " │  2 - En fin de phrase :    │"_cp},
    {12, 2, High, " └────────────────────────────┘"_cp},
    {13, 3, Plain, "Le chat lape son lait "_cp},
    {13, 25, Box, "sous la table."_cp},
    {14, 2, High, " ┌─────────────────────────────────────┐"_cp},
    {15, 2, High, " │  3 - Entre le sujet et le verbe :   │"_cp},
    {16, 2, High, " └─────────────────────────────────────┘"_cp},
    {17, 3, Plain, "Le chat, "_cp},
    {17, 12, Box, "sous la table, "_cp},
    {17, 27, Plain, "lape son lait."_cp},
    // Page 3: the deletion
    {2, 8, HighFrame, "┌────────────────┐"_cp},
    {3, 8, HighFrame, "│ La suppression │█"_cp},
    {4, 8, HighFrame, "└────────────────┘█"_cp},
    {5, 8, High, "  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {6, 3, Plain, "    Le chat lape son lait. "_cp},
};

// The ranges include both ends and together cover items 1 to 40 without a gap. A line added to
// page 1 moves everything after it: the ranges become 1 to 16, 17 to 36 and 37 to 41, and kItems
// needs 42 entries.
constexpr ExplanationPage kPages[3] = {
    {16, 3, 46, 17, common::itemRange(kItems, 1, 15)},
    {16, 2, 48, 21, common::itemRange(kItems, 16, 35)},
    {22, 8, 36, 10, common::itemRange(kItems, 36, 40)},
};

}  // namespace

// Hands over the page table and returns the shared routine's key unchanged, so the caller can
// still tell an abort from an ordinary key.
int showExplanations(Program& program) { return common::showExplanationPages(program, kPages); }

}  // namespace exo::phrase
