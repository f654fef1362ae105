// The three pages of grammar of exo-objet: verbs without complement, the
// indirect complement and its pronouns, the direct complement and its pronouns.
#include "engines/objet/explanations.h"

#include "core/cp437.h"
#include "engines/common/explanation_pages.h"

namespace exo::objet {

namespace {

using enum common::ExplanationAttr;

// Each item is a row, a column, a colour and a text. Entry 0 is empty so that item numbers start
// at 1. kPages refers to items by these numbers, so adding or removing one shifts the ranges after
// it and changes the array size. A sentence in two colours is made of several items whose columns
// must meet: "Maman a donné la poupée " takes 24 characters from column 18, so "à ma soeur."
// starts at 42. The complement and the pronoun that replaces it are Plain, the words around them
// Box. CP437 has no œ, hence "soeur" in two letters.
constexpr common::ExplanationItem kItems[53] = {
    {},
    // Page 1
    {2, 2, Plain, "┌──────────────────────────────────────────┐"_cp},
    {3, 2, Plain, "│ Certains verbes n'ont pas de complément. │"_cp},
    {4, 2, Plain, "└──────────────────────────────────────────┘"_cp},
    {5, 2, HighFrame, "┌──────────┐"_cp},
    {6, 2, HighFrame, "│ Exemple :│█"_cp},
    {7, 2, HighFrame, "└──────────┘█"_cp},
    {8, 2, High, " ▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {6, 18, Box, "Les oiseaux volent. "_cp},
    {8, 18, Box, "Dans son lit, Sophie tousse. "_cp},
    // Page 2
    {1, 11, Plain, "┌──────────────────────────────────────────┐"_cp},
    {2, 11, Plain, "│ Certains verbes admettent un complément. │"_cp},
    {3, 11, Plain, "│ S'il est précédé d'une préposition, ce   │"_cp},
    {4, 11, Plain, "│ complément est indirect (C.O.I.).        │"_cp},
    {5, 11, Plain, "└──────────────────────────────────────────┘"_cp},
    {7, 2, High, "On peut remplacer le C.O.I. par un pronom complément."_cp},
    {9, 2, HighFrame, "┌──────────┐"_cp},
    {10, 2, HighFrame, "│ Exemple :│█"_cp},
    {11, 2, HighFrame, "└──────────┘█"_cp},
    {12, 2, High, " ▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {10, 18, Box, "Maman a donné la poupée "_cp},
    {10, 42, Plain, "à ma soeur."_cp},
    {12, 18, Box, "Maman "_cp},
    {12, 24, Plain, "lui "_cp},
    {12, 28, Box, "a donné la poupée."_cp},
    {14, 2, High, "Les principaux pronoms sont :"_cp},
    {15, 2, High, "───────────────────────────"_cp},
    {16, 2, Box, "┌─────┐ ┌────┐ ┌────────┐ ┌────────┐ ┌───────┐ ┌─────────┐"_cp},
    {17, 2, Box, "│ lui │ │ en │ │ de lui │ │ d'elle │ │ d'eux │ │ d'elles │"_cp},
    {18, 2, Box, "└─────┘ └────┘ └────────┘ └────────┘ └───────┘ └─────────┘"_cp},
    {19, 2, Box, "┌──────┐ ┌───┐ ┌────────┐ ┌────────┐ ┌───────┐ ┌─────────┐"_cp},
    {20, 2, Box, "│ leur │ │ y │ │ à  lui │ │ à elle │ │ à eux │ │ à elles │"_cp},
    {21, 2, Box, "└──────┘ └───┘ └────────┘ └────────┘ └───────┘ └─────────┘"_cp},
    // Page 3
    {1, 6, Plain, "┌──────────────────────────────────────────┐"_cp},
    {2, 6, Plain, "│ Certains verbes admettent un complément. │"_cp},
    {3, 6, Plain, "│ S'il n'est pas précédé d'une préposition,│"_cp},
    {4, 6, Plain, "│ le complément est direct (C.O.D.) .      │"_cp},
    {5, 6, Plain, "└──────────────────────────────────────────┘"_cp},
    {7, 2, HighFrame, "┌──────────┐"_cp},
    {8, 2, HighFrame, "│ Exemple :│█"_cp},
    {9, 2, HighFrame, "└──────────┘█"_cp},
    {10, 2, High, " ▀▀▀▀▀▀▀▀▀▀▀▀"_cp},
    {8, 18, Box, "Maman a donné "_cp},
    {8, 32, Plain, "la poupée "_cp},
    {8, 42, Box, "à ma soeur."_cp},
    {10, 18, Box, "Maman "_cp},
    {10, 24, Plain, "l'"_cp},
    {10, 26, Box, "a donnée à ma soeur."_cp},
    {12, 7, High, "Les principaux pronoms sont :"_cp},
    {13, 7, High, "───────────────────────────"_cp},
    {14, 7, Box, "┌────┐  ┌────┐  ┌─────┐  ┌────┐  ┌────┐ "_cp},
    {15, 7, Box, "│ le │  │ la │  │ les │  │ l' │  │ en │ "_cp},
    {16, 7, Box, "└────┘  └────┘  └─────┘  └────┘  └────┘ "_cp},
};

// itemRange takes the first and the last item of a page, both included: 9, 23 and 20 items, which
// together cover 1 to 52 without overlap. The lowest rows used are 8, 21 and 16, and the fourth
// number of each page (11, 23, 18) is at least 2 larger, which leaves room for the frame; a row
// added at the foot of page 2 or 3 needs a larger number there too.
constexpr common::ExplanationPage kPages[3] = {
    {16, 7, 48, 11, common::itemRange(kItems, 1, 9)},
    {8, 1, 63, 23, common::itemRange(kItems, 10, 32)},
    {11, 3, 56, 18, common::itemRange(kItems, 33, 52)},
};

}  // namespace

// The drawing and the key reading are left to common::showExplanationPages, whose result goes back
// unchanged to ObjetEngine::showExplanations.
int showExplanations(Program& program) { return common::showExplanationPages(program, kPages); }

}  // namespace exo::objet
