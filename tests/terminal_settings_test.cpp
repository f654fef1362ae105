// The teacher word that EXO_TEACHER_WORD gives: it must be possible to type
// it at the first-name prompt; and EXO_SON, the sound of the tones.
#include <gtest/gtest.h>

#include "platform/terminal/settings.h"

namespace exo {
namespace {

TEST(TeacherWord, UnsetOrEmptyIsMazu) {
  EXPECT_EQ(teacherWord(nullptr).cp437, "MAZU");
  EXPECT_EQ(teacherWord("").cp437, "MAZU");
  EXPECT_TRUE(teacherWord(nullptr).problem.empty());
}

TEST(TeacherWord, TypableWordsAreTakenInCp437) {
  struct Case {
    const char* utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"maitre", "maitre"},
      {"Maîtresse", "Ma\x8Ctresse"},
      {"élève", "\x82l\x8Ave"},
      {"seize lettres ok", "seize lettres ok"},  // 16 characters
      {"FINI", "FINI"},
  };
  for (const Case& c : cases) {
    const TeacherWord word = teacherWord(c.utf8);
    EXPECT_EQ(word.cp437, c.cp437) << c.utf8;
    EXPECT_TRUE(word.problem.empty()) << c.utf8 << ": " << word.problem;
  }
}

TEST(TeacherWord, UntypableWordsAreRefusedWithoutShowingThem) {
  const char* refused[] = {
      "dix-sept lettres!",  // 17 characters
      "M.Z",                // the full stop ends the input
      "prof€",              // no CP437 form
      "tab\tmot",           // a control character
      "\xE2\x98\xBA",       // a glyph of the control range
      "FIN", "fin", "Fin",  // ends the program
      "\xC3",               // broken UTF-8
      "   ",                // blanks alone: the prompt asks again
      "A\xC2\xA0\x42",      // "A B" with a no-break space, which comes as a space
      "del\x7F",            // DEL, which the terminal sends for Backspace
  };
  for (const char* word : refused) {
    const TeacherWord result = teacherWord(word);
    EXPECT_FALSE(result.problem.empty()) << word;
    EXPECT_TRUE(result.cp437.empty()) << word;
    if (std::string_view(word).size() > 3) {
      EXPECT_EQ(result.problem.find(word), std::string::npos) << word;
    }
  }
}

TEST(SoundSetting, OuiByDefaultNonSilencesAnythingElseIsRefused) {
  struct Case {
    const char* value;
    std::optional<bool> on;
  };
  const Case cases[] = {
      {nullptr, true}, {"", true},     {"oui", true},        {"OUI", true},        {"non", false},
      {"Non", false},  {"off", std::nullopt}, {"0", std::nullopt}, {"oui ", std::nullopt}, {"yes", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(soundSetting(c.value), c.on) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace exo
