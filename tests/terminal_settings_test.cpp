// The teacher word that EXO_TEACHER_WORD gives: it must be possible to type
// it at the first-name prompt; EXO_SON, the sound of the tones; and all the
// settings read at once, as every platform's entry reads them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "platform/settings/settings.h"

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

// The variables that the settings read, set for one case and put back after it.
using Variables = std::map<std::string, std::string>;
class Environment {
 public:
  explicit Environment(const Variables& values = {}) {
    for (const char* name : {"EXO_TEACHER_WORD", "EXO_PRINTER", "EXO_SON", "NO_COLOR"}) {
      const char* before = std::getenv(name);
      if (before != nullptr) saved_[name] = before;
      const auto value = values.find(name);
      if (value == values.end()) unsetenv(name);
      else setenv(name, value->second.c_str(), 1);
    }
  }
  ~Environment() {
    for (const char* name : {"EXO_TEACHER_WORD", "EXO_PRINTER", "EXO_SON", "NO_COLOR"}) {
      const auto before = saved_.find(name);
      if (before == saved_.end()) unsetenv(name);
      else setenv(name, before->second.c_str(), 1);
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::map<std::string, std::string> saved_;
};

TEST(StartSettings, EverySettingReadAtOnce) {
  {
    const Environment unset;
    std::string error;
    const std::optional<StartSettings> s = settingsFromEnvironment(error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->program.teacherWord, "MAZU");
    EXPECT_EQ(s->program.folder, std::filesystem::current_path());
    EXPECT_TRUE(s->sound);
    EXPECT_FALSE(s->monochrome);
  }
  {
    const Environment set(Variables{
        {"EXO_TEACHER_WORD", "Maîtresse"}, {"EXO_PRINTER", "|lp -d salle12"}, {"EXO_SON", "NON"}, {"NO_COLOR", "1"}});
    std::string error;
    const std::optional<StartSettings> s = settingsFromEnvironment(error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->program.teacherWord, "Ma\x8Ctresse");
    EXPECT_EQ(s->printer.kind, PrinterDestination::Kind::Command);
    EXPECT_EQ(s->printer.target, "lp -d salle12");
    EXPECT_FALSE(s->sound);
    EXPECT_TRUE(s->monochrome);
  }
  {
    const Environment empty(Variables{{"NO_COLOR", ""}});  // an empty NO_COLOR asks for nothing
    std::string error;
    const std::optional<StartSettings> s = settingsFromEnvironment(error);
    ASSERT_TRUE(s) << error;
    EXPECT_FALSE(s->monochrome);
  }
}

TEST(StartSettings, TheFirstSettingRefusedIsNamedInFrench) {
  struct Case {
    Variables environment;
    std::string error;
  };
  const Case cases[] = {
      {{{"EXO_SON", "peut-être"}}, "EXO_SON ne convient pas : « peut-être ». Valeurs possibles : oui ou non."},
      {{{"EXO_TEACHER_WORD", "fin"}, {"EXO_SON", "peut-être"}},
       "EXO_TEACHER_WORD ne convient pas : c'est le mot FIN, qui termine le programme. Le mot du maître doit "
       "pouvoir être tapé à l'invite du prénom."},
  };
  for (const Case& c : cases) {
    const Environment environment(c.environment);
    std::string error;
    EXPECT_FALSE(settingsFromEnvironment(error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace exo
