// Ready for a class: the default exercises that the build makes, played by
// the programs' own engines (a pupil who gives every recorded answer hears
// "Réponse juste." each time and ends every exercise without an error), and
// the class folder seeded with the default files that it lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engines/objet/records.h"
#include "engines/phrase/phrase.h"
#include "engines/phrase/records.h"
#include "engines/pronom/pronom.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"
#include "engines/sujet/sujet.h"
#include "fichiers/cli/cli.h"
#include "fichiers/text/exercise_text.h"
#include "scenario.h"

namespace fs = std::filesystem;

namespace exo::test {
namespace {

const fs::path kDefaults = EXO_DEFAULTS_DIR;

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Checks the screen when the program next asks for a key.
void expectOnScreen(Scenario& s, std::string_view cp437, const std::string& context) {
  const std::string text(cp437);
  s.at([&s, text, context] {
    EXPECT_TRUE(s.screenHas(text)) << context << ": no \"" << cp437ToUtf8(text) << "\" on\n" << s.dump();
  });
}

// The keys of a pupil who gives answer k of a sentence record, each step
// taken as the teacher recorded it, with the verdicts that must follow. The
// gap cursor starts on gap 0, and on the first end's gap for the second end.
using AnswerScript = void (*)(Scenario& s, const uint8_t* record, int k, const std::string& context);

void answerObjet(Scenario& s, const uint8_t* record, int k, const std::string& context) {
  const objet::AnswerKey& key = objet::record(record).answers[k];
  s.colour(key.groupStart, key.groupEnd);
  s.pick(Menu::kActionBoxes, 2, key.complementKind + 3);  // C.O.D. or C.O.I.
  s.pick(Menu::kActionBoxes, 3, key.pronounChoice, key.complementKind);
  s.gap(key.pronounGap);
  s.pick(Menu::kActionBoxes, 4, 5);  // Réponse
  expectOnScreen(s, "Réponse juste."_cp, context);
  s.anyKey();
}

// One attempt per recorded place: colour, move there, delete, "Réponse".
// The first attempt finds the complement; the others are right again.
void answerPhrase(Scenario& s, const uint8_t* record, int k, const std::string& context) {
  const phrase::AnswerKey& key = phrase::record(record).answers[k];
  bool first = true;
  for (const uint8_t place : key.movePlaces) {
    if (place == phrase::kNoPlace) continue;
    s.colour(key.groupStart, key.groupEnd);
    s.pick(Menu::kActionBoxes, 2, 4);  // ...Déplacement....
    s.gap(place);
    s.pick(Menu::kActionBoxes, 3, 5);  // Supprime
    s.pick(Menu::kActionBoxes, 5, 5);  // Réponse
    expectOnScreen(s, first ? "Réponse juste."_cp : "mais vous avez déjà trouvé ce complément."_cp,
                   context + ", place " + std::to_string(place));
    s.anyKey();
    first = false;
  }
}

void answerPronom(Scenario& s, const uint8_t* record, int k, const std::string& context) {
  const pronom::AnswerKey& key = pronom::record(record).answers[k];
  s.colour(key.groupStart, key.groupEnd);
  s.pick(Menu::kActionBoxes, 2, 4);  // Pronominalisation
  s.pick(Menu::kActionBoxes, 3, key.pronounChoice);
  s.gap(key.pronounGap);
  s.pick(Menu::kActionBoxes, 4, 5);  // Réponse
  expectOnScreen(s, "Réponse juste."_cp, context);
  s.anyKey();
}

void answerSujet(Scenario& s, const uint8_t* record, int k, const std::string& context) {
  const sujet::AnswerKey& key = sujet::record(record).answers[k];
  s.colour(key.groupStart, key.groupEnd);
  s.pick(Menu::kActionBoxes, 2, 4);  // C'est  ... qui ...
  s.gap(key.framingGap);
  s.pick(Menu::kActionBoxes, 3, 5);  // Réponse
  expectOnScreen(s, "Réponse juste."_cp, context);
  s.anyKey();
}

// A pupil does each default exercise of a program in a turn of their own,
// answering every recorded group of every sentence, then "0".
void playDefaultExercises(tool::ProgramKind kind, EngineFactory make, AnswerScript answer) {
  const tool::ProgramInfo& info = tool::programInfo(kind);
  for (int e = 0; e < kExercises; ++e) {
    SCOPED_TRACE(std::string(info.defaultNames[static_cast<std::size_t>(e)]));
    Scenario s(make);
    ExerciseBook& book = s.program.data.book;
    ASSERT_EQ(book.layout().recordSize, info.layout.recordSize);
    for (int x = 0; x < kExercises; ++x) {
      const std::vector<uint8_t> bytes = fileBytes(kDefaults / std::string(info.defaultNames[static_cast<std::size_t>(x)]));
      ASSERT_EQ(bytes.size(), static_cast<std::size_t>(info.exerciseSize()));
      std::copy(bytes.begin(), bytes.end(), book.exercise(x));
    }
    s.firstName("Paul");
    s.pick(Menu::kPupil, 1, 2);  // Exercices
    s.pick(Menu::kExerciseChoice, 1, e + 1);
    for (int n = 0; n < kSentences; ++n) {
      const uint8_t* record = book.sentenceRecord(e, n);
      const std::string context = "sentence " + std::to_string(n + 1) + " \"" + cp437ToUtf8(book.text(e, n)) + "\"";
      ASSERT_FALSE(book.text(e, n).empty()) << context;
      // Every key written is one that the program counts.
      const uint8_t* keys = record + kTextSize;
      const int written = (keys[1] != 0) + (keys[book.layout().keySize] != 0 || keys[book.layout().keySize + 1] != 0);
      const int counted = s.program.data.complementsIn(record);
      EXPECT_EQ(counted, written) << context;
      for (int k = 0; k < counted; ++k) answer(s, record, k, context + ", group " + std::to_string(k + 1));
      s.pick(Menu::kActionBoxes, 1, 7);  // 0: no group left
      expectOnScreen(s, "Réponse juste."_cp, context + ", 0");
      s.anyKey();
    }
    expectOnScreen(s, "sans aucune erreur."_cp, "the summary");
    s.anyKey();
    s.pick(Menu::kExerciseChoice, 1, 5);  // FIN
    s.type("FIN");
    s.enter();
    ASSERT_TRUE(s.runProgram()) << s.dump();
    const StudentRow& row = s.program.data.results.rows[0];
    EXPECT_EQ(row.slotExercise[0], e);
    EXPECT_EQ(row.slotFinished[0], 1);
    EXPECT_EQ(row.errors(0), 0);
  }
}

TEST(DefaultExercises, EveryAnswerOfExoObjetIsReachable) {
  playDefaultExercises(tool::ProgramKind::Objet, objet::makeEngine, answerObjet);
}

TEST(DefaultExercises, EveryAnswerOfExoPhraseIsReachable) {
  playDefaultExercises(tool::ProgramKind::Phrase, phrase::makeEngine, answerPhrase);
}

TEST(DefaultExercises, EveryAnswerOfExoPronomIsReachable) {
  playDefaultExercises(tool::ProgramKind::Pronom, pronom::makeEngine, answerPronom);
}

TEST(DefaultExercises, EveryAnswerOfExoSujetIsReachable) {
  playDefaultExercises(tool::ProgramKind::Sujet, sujet::makeEngine, answerSujet);
}

// ----- The class folder ------------------------------------------------------------------

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ClassFolder, TheMissingDefaultsAreCopiedWritableAndATeachersFileIsNeverTouched) {
  ClassFolder defaults, classe;
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    for (const std::string_view name : p.defaultNames) {
      fs::copy_file(kDefaults / std::string(name), defaults.path / std::string(name));
      // A read-only source must still give a file that the programs can load.
      fs::permissions(defaults.path / std::string(name), fs::perms::owner_read | fs::perms::group_read,
                      fs::perm_options::replace);
    }
  }
  // The teacher's own exercise 1 of exo-objet, under a name in small letters,
  // and exercise 2 of exo-phrase; a folder that happens to bear a default's name.
  writeFile(classe.path / "zabcob1.exo", "mon exercice");
  writeFile(classe.path / "ZABCOP2.EXO", "le mien");
  fs::create_directory(classe.path / "ZabPro3.Exo");

  std::string why;
  const std::vector<std::string> copied = tool::seedClassFolder(defaults.path, classe.path, why);
  EXPECT_EQ(why, "");
  EXPECT_EQ(copied.size(), 13u);
  EXPECT_EQ(std::count(copied.begin(), copied.end(), "ZABCOB1.EXO"), 0);
  const std::vector<std::string> names = namesIn(classe.path);
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "ZABCOB1.EXO"), 0);
  EXPECT_EQ(fileBytes(classe.path / "zabcob1.exo"), std::vector<uint8_t>({'m', 'o', 'n', ' ', 'e', 'x', 'e', 'r', 'c', 'i', 'c', 'e'}));
  EXPECT_EQ(fileBytes(classe.path / "ZABCOP2.EXO").size(), 7u);
  EXPECT_TRUE(fs::is_directory(classe.path / "ZabPro3.Exo"));
  EXPECT_EQ(fileBytes(classe.path / "ZABSUJ4.EXO"), fileBytes(kDefaults / "ZABSUJ4.EXO"));
  for (const std::string& name : copied) {
    const fs::perms perms = fs::status(classe.path / name).permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none) << name;
    EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none) << name;
  }
  // A second run finds everything in place.
  EXPECT_TRUE(tool::seedClassFolder(defaults.path, classe.path, why).empty());
}

TEST(ClassFolder, ANewClassFolderIsCreatedAndTheProgramStartsOnTheDefaultsWithoutAMessage) {
  ClassFolder parent;
  const fs::path classe = parent.path / "classe";
  std::string why;
  EXPECT_EQ(tool::seedClassFolder(kDefaults, classe, why).size(), 16u);
  HeadlessPlatform platform;
  Program program(platform, objet::makeEngine, Settings{"MAZU", classe, {}});
  platform.type("FIN");
  platform.key(key::kEnter);
  EXPECT_NO_THROW(programMain(program));  // a missing or unreadable default would stop at message box 4
  EXPECT_EQ(platform.keysLeft(), 0u);
  for (int e = 0; e < kExercises; ++e) {
    const std::vector<uint8_t> bytes = fileBytes(classe / ("ZABCOB" + std::to_string(e + 1) + ".EXO"));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), program.data.book.exercise(e))) << e;
  }
  EXPECT_EQ(program.data.book.text(0, 0), "maman a donné la poupée à ma soeur"_cp);
}

}  // namespace
}  // namespace exo::test
