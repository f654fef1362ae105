// The worked-answer window that every engine shows after every third error
// and as the worked example: the sentence, then each expected answer.
#pragma once

#include <string_view>

namespace exo {
class Program;
}

namespace exo::objet {

// Draws the window with its "Exemple" and "Réponse attendue :" boxes.
void showWorkedAnswerFrame(Program& program);
// A sentence from window line 7 (the sentence) or 15 (an answer), wrapped,
// its first letter as a capital; the lines below that line are blanked first.
void showWorkedText(Program& program, int line, std::string_view displayForm);
// The closing line "0 : ..." at line 15; the key read after it.
int showWorkedClosing(Program& program, std::string_view closingLine);

}  // namespace exo::objet
