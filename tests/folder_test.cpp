// What reaches the class folder from whole sessions: a new name typed without
// an extension or left empty, an empty first name, and symbolic links that
// lead out of the folder or stay inside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "teacher_session.h"

namespace exo::test {
namespace {

namespace fs = std::filesystem;

// The selection field of the selector (line 10, column 25 of its window).
constexpr int kFieldRow = 13, kFieldColumn = 44;

// The entries of the folder whose names start with a dot: hidden files.
std::vector<std::string> hiddenEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') names.push_back(name);
  }
  return names;
}

TEST(NewNames, AnEmptyNameIsAskedAgainAndAnEmptyExtensionIsTheMasks) {
  struct Case {
    int command;
    bool exercise;  // the command chooses an exercise first; the list holds the four default files
    const char* written;
    std::size_t size;
  };
  for (const Case c : {Case{8, false, "LUNDI.trv", 2000}, Case{10, true, "LUNDI.EXO", 676},
                       Case{11, false, "LUNDI.res", 272}}) {
    SCOPED_TRACE(c.written);
    TeacherSession s;
    s.teacher();
    s.command(c.command);
    if (c.exercise) {
      s.pick(Menu::kExerciseChoice, 1, 1);
      s.entry(4);  // the new-name entry after ZABCOB1.EXO ... ZABCOB4.EXO
    }
    s.enter();  // an empty name
    s.at([&s] {
      EXPECT_EQ(s.platform.cursorColumn(), kFieldColumn) << "the name is asked again";
      EXPECT_EQ(s.platform.cursorRow(), kFieldRow);
    });
    s.type("LUNDI");
    s.enter();
    s.enter();  // an empty extension
    s.at([&s, c] { EXPECT_EQ(s.platform.text(kFieldRow, kFieldColumn, 12), std::string("   ") + c.written); });
    s.confirm();
    s.leave();
    EXPECT_TRUE(s.runProgram()) << s.dump();
    EXPECT_EQ(s.read(c.written).size(), c.size);
    EXPECT_FALSE(s.exists("LUNDI."));
    EXPECT_EQ(hiddenEntries(s.folder.path), std::vector<std::string>{});
    EXPECT_EQ(s.platform.keysLeft(), 0u);
  }
}

// A name or an extension of blanks is an empty one: the file would be
// "   .res", or "LUNDI.   ", which no list of the program shows.
TEST(NewNames, ANameOrAnExtensionOfBlanksIsAnEmptyOne) {
  TeacherSession s;
  s.teacher();
  s.command(11);  // "Sauvegarde des résultats"
  s.type("   ");
  s.enter();
  s.at([&s] {
    EXPECT_EQ(s.platform.cursorColumn(), kFieldColumn) << "the name is asked again";
    EXPECT_EQ(s.platform.cursorRow(), kFieldRow);
  });
  s.type("LUNDI");
  s.enter();
  s.type("   ");
  s.enter();
  s.at([&s] { EXPECT_EQ(s.platform.text(kFieldRow, kFieldColumn, 12), "   LUNDI.res"); });
  s.confirm();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.read("LUNDI.res").size(), 272u);
  EXPECT_FALSE(s.exists("LUNDI.   "));
  EXPECT_FALSE(s.exists("   .res"));
  EXPECT_EQ(s.platform.keysLeft(), 0u);
}

TEST(FirstNames, AnEmptyFirstNameIsAskedAgainInEveryProgram) {
  for (const EngineFactory engine : {objet::makeEngine, phrase::makeEngine, pronom::makeEngine, sujet::makeEngine}) {
    TeacherSession s(engine);
    s.teacher();
    s.command(9);  // automatic saving on: a turn would save its work
    s.command(14);
    for (const std::string_view name : {"", "   "}) {  // an empty first name, one of blanks
      s.type(name);
      s.enter();
      EXPECT_SCREEN(s, " Veuillez écrire votre prénom :"_cp);
      s.at([&s] {
        EXPECT_EQ(s.platform.cursorColumn(), 44) << "the first name is asked again";
        EXPECT_EQ(s.platform.cursorRow(), 13);
      });
    }
    s.type("FIN");
    s.enter();
    EXPECT_TRUE(s.runProgram()) << s.program.engine().programName() << "\n" << s.dump();
    EXPECT_EQ(s.platform.keysLeft(), 0u);
    EXPECT_EQ(hiddenEntries(s.folder.path), std::vector<std::string>{});
    EXPECT_FALSE(s.row(0).inUse());
  }
}

// A link to a file outside the class folder is not listed, and a load, a
// save or a deletion by its typed name is refused; a link to a file inside
// the folder is listed, loads, saves into the file it leads to and is
// deleted itself.
TEST(SymbolicLinks, OnlyALinkThatStaysInsideTheFolderIsUsed) {
  TeacherSession s;
  const ClassFolder outside;
  const fs::path secret = outside.path / "secret.EXO";
  std::ofstream(secret, std::ios::binary) << "ne pas lire";
  fs::create_symlink(secret, s.file("DEHORS.EXO"));
  s.write("VRAI.EXO", exerciseFile("il pleut"));
  fs::create_symlink("VRAI.EXO", s.file("LIEN.EXO"));
  s.sentence(1, 0, "le chat dort");
  // The list: LIEN.EXO, VRAI.EXO, ZABCOB1.EXO ... ZABCOB4.EXO, the new-name entry.
  constexpr int kNewName = 6;
  s.teacher();

  s.command(2);  // "Charger les exercices"
  s.pick(Menu::kExerciseChoice, 1, 1);
  EXPECT_NOT_SCREEN(s, "DEHORS");
  s.entry(kNewName);
  s.newName("DEHORS", "EXO");
  s.confirm();
  s.expectMessageBox("  Lecture Fichier  "_cp);
  s.entry(0);  // LIEN.EXO
  s.confirm();

  s.command(10);  // "Sauvegarde des exercices"
  s.pick(Menu::kExerciseChoice, 1, 2);
  s.entry(kNewName);
  s.newName("DEHORS", "EXO");
  s.confirm();
  s.expectMessageBox("    Erreur sur     "_cp);
  s.command(10);
  s.pick(Menu::kExerciseChoice, 1, 2);
  s.entry(0);  // LIEN.EXO
  s.confirm();

  s.command(12);  // "Détruire un fichier", every file
  s.enter();
  s.entry(kNewName);
  s.newName("DEHORS", "EXO");
  s.confirm();
  s.expectMessageBox("    Erreur sur     "_cp);
  s.command(12);
  s.enter();
  s.entry(0);  // LIEN.EXO
  s.confirm();
  s.leave();
  EXPECT_TRUE(s.runProgram()) << s.dump();
  EXPECT_EQ(s.platform.keysLeft(), 0u);

  EXPECT_EQ(s.program.data.book.text(0, 0), "il pleut");  // loaded through LIEN.EXO
  std::ifstream in(secret, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "ne pas lire");
  EXPECT_TRUE(fs::is_symlink(s.file("DEHORS.EXO")));
  const Bytes saved = s.read("VRAI.EXO");  // exercise 2 saved through LIEN.EXO, which was then deleted
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 12), "le chat dort");
  EXPECT_FALSE(fs::exists(fs::symlink_status(s.file("LIEN.EXO"))));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s.file("VRAI.EXO"))));
}

}  // namespace
}  // namespace exo::test
