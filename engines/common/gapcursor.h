// The sentence frame and the gap cursor: the sentence shown in its frame, a
// cursor that jumps from gap to gap, the choice of a group with its marks and
// its framing, the choice of the pronoun's gap and of a corrected word's gap.
// Every engine uses them; the frame stands one row lower in the three other
// programs (Engine::sentenceRowOffset).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/driver.h"

namespace exo {
class Program;
}

namespace exo::common {

// Where each gap of a display form stands on the screen, for the lines that
// the sentence frame draws (two lines as a rule, three when the text needs them).
struct GapPlaces {
  int gapCount = 0;
  std::vector<int> column, row;
};
GapPlaces placeGaps(Program& program, std::string_view displayForm);

void showSentence(Program& program, std::string_view displayForm);
int gapCursor(Program& program, int& position, const GapPlaces& gaps);
int chooseGroup(Program& program, std::string_view displayForm, Selection& selection);
// Puts the cursor on a gap; the key that ended it and the gap under the cursor.
int chooseGap(Program& program, std::string_view displayForm, int& gap);
int chooseCorrectionGap(Program& program, std::string_view displayForm, int& gap);

// The colouring of a chosen group: brackets, rules and the group's words in
// the highlight colour of the sentence frame.
void frameGroup(Program& program, std::string_view displayForm, const Selection& selection,
                const GapPlaces& gaps);

}  // namespace exo::common
