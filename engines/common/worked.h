// The worked-answer window that every engine shows after every third error
// and as the worked example: the sentence, then each expected answer.
#pragma once

#include <functional>
#include <string_view>

namespace exo {
class Program;
}

namespace exo::common {

// The closing line "0 : ...": after the complements of the key, and for a
// sentence that has none.
struct WorkedClosing {
  std::string_view afterComplements;
  std::string_view withoutComplement;
};

// The window with its "Exemple" and "Réponse attendue :" boxes; the sentence
// alone when the sentence's AnswerKey holds no complement, else each
// complement (1, then 2) shown by showComplement, which gives the last key it
// read; then the closing line. The key read after it, or the abort key as
// soon as a page was left with it: the pages after it are not shown.
int showWorkedComplements(Program& program, std::string_view displayForm,
                          const std::function<int(int complement)>& showComplement, const WorkedClosing& closing);
// The sentence from window line 7 and an expected answer from line 15, each
// wrapped with its first letter as a capital; then a key is read and given.
int showExpectedAnswer(Program& program, std::string_view displayForm, std::string_view answer);

}  // namespace exo::common
