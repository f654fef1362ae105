// exo-fichiers: the round trip of every default exercise file through its
// text form, the faults of a teacher's text and of the files it is given,
// the results and work files told in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/data.h"
#include "engines/objet/records.h"
#include "engines/phrase/records.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"
#include "scenario.h"
#include "tools/lib/cli.h"
#include "tools/lib/exercise_text.h"
#include "tools/lib/reports.h"

namespace fs = std::filesystem;

namespace exo::test {
namespace {

using tool::ProgramKind;

const fs::path kDefaults = EXO_DEFAULTS_DIR;
const fs::path kSources = EXO_EXERCISES_DIR;

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun runTool(std::vector<std::string> args, const std::string& input = {}) {
  std::ostringstream out, err;
  std::istringstream in(input);
  const int status = tool::runTool(args, out, err, in);
  return {status, out.str(), err.str()};
}

fs::path defaultFile(ProgramKind kind, int e) {
  return kDefaults / std::string(tool::programInfo(kind).defaultNames[static_cast<std::size_t>(e)]);
}

// What the programs read of an exercise file, field by field: each text up
// to its end, and the fields of each key that counts (the first when its
// groupEnd is not 0, the second when one of its gaps is not 0; a corrected
// word and its gap only when the word is not empty).
std::vector<int> fieldsRead(ProgramKind kind, const std::vector<uint8_t>& bytes) {
  const tool::ProgramInfo& info = tool::programInfo(kind);
  std::vector<int> fields;
  for (int s = 0; s < kSentences; ++s) {
    const uint8_t* record = bytes.data() + s * info.layout.recordSize;
    for (const char c : fieldText(record, kTextSize)) fields.push_back(static_cast<uint8_t>(c));
    fields.push_back(-1);
    for (int k = 0; k < 2; ++k) {
      const uint8_t* key = record + kTextSize + k * info.layout.keySize;
      if (k == 0 ? key[1] == 0 : key[0] == 0 && key[1] == 0) continue;
      fields.push_back(-2 - k);
      switch (kind) {
        case ProgramKind::Objet: {
          const auto& a = objet::record(record).answers[k];
          fields.insert(fields.end(), {a.groupStart, a.groupEnd, a.pronounGap, a.complementKind, a.pronounChoice});
          const std::string_view word = fieldText(a.correctedWord, sizeof a.correctedWord);
          if (!word.empty()) fields.push_back(a.correctionGap);
          for (const char c : word) fields.push_back(static_cast<uint8_t>(c));
          break;
        }
        case ProgramKind::Phrase: {
          const auto& a = phrase::record(record).answers[k];
          fields.insert(fields.end(), {a.groupStart, a.groupEnd, a.movePlaces[0], a.movePlaces[1], a.movePlaces[2],
                                       a.movePlaces[3]});
          break;
        }
        default: fields.insert(fields.end(), key, key + 4); break;
      }
    }
  }
  return fields;
}

// ----- Round trip -------------------------------------------------------------------------

TEST(ToolRoundTrip, EveryDefaultFileShownAndWrittenBackGivesTheSameBytes) {
  ClassFolder folder;
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    SCOPED_TRACE(std::string(p.name));
    std::vector<std::string> args = {"montrer", std::string(p.name)};
    for (int e = 0; e < kExercises; ++e) args.push_back(defaultFile(p.kind, e).string());
    const ToolRun shown = runTool(args);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    std::vector<std::string> write = {"ecrire", std::string(p.name), "-"};
    for (int e = 0; e < kExercises; ++e) write.push_back((folder.path / ("E" + std::to_string(e + 1) + ".EXO")).string());
    const ToolRun written = runTool(write, shown.out);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err, "");
    for (int e = 0; e < kExercises; ++e) {
      EXPECT_EQ(fileBytes(folder.path / ("E" + std::to_string(e + 1) + ".EXO")), fileBytes(defaultFile(p.kind, e)))
          << "exercise " << e + 1;
    }
  }
}

TEST(ToolRoundTrip, KeepsEveryFieldThatTheProgramsReadOfAFileMadeByTheirEditor) {
  ClassFolder folder;
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    SCOPED_TRACE(std::string(p.name));
    std::vector<uint8_t> bytes = fileBytes(defaultFile(p.kind, 0));
    for (int s = 0; s < kSentences; ++s) {
      uint8_t* record = bytes.data() + s * p.layout.recordSize;
      // Characters of an older, longer text behind the end of the text.
      const std::size_t end = fieldText(record, kTextSize).size();
      for (std::size_t i = end + 1; i < kTextSize; ++i) record[i] = 'x';
      uint8_t* second = record + kTextSize + p.layout.keySize;
      if (second[0] == 0 && second[1] == 0) {
        // An empty second key: its other fields are never read.
        for (int i = 2; i < p.layout.keySize; ++i) second[i] = 9;
      }
    }
    if (p.kind == ProgramKind::Objet) {
      // Sentence 1, C.O.D.: letters behind the corrected word; C.O.I.: a
      // correction gap without a word.
      auto& r = objet::record(bytes.data());
      r.answers[0].correctedWord[10] = 'z';
      r.answers[1].correctionGap = 4;
    }
    if (p.kind == ProgramKind::Phrase) {
      // A later, shorter recording leaves an older place behind an empty entry.
      auto& r = phrase::record(bytes.data());
      r.answers[0].movePlaces[0] = 2;
      r.answers[0].movePlaces[1] = phrase::kNoPlace;
      r.answers[0].movePlaces[2] = 0;
      r.answers[0].reserved = 7;
    }
    const fs::path made = folder.path / "MADE.EXO", back = folder.path / "BACK.EXO";
    writeBytes(made, bytes);
    const ToolRun shown = runTool({"montrer", std::string(p.name), made.string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    ASSERT_EQ(runTool({"ecrire", std::string(p.name), "-", back.string()}, shown.out).status, 0);
    EXPECT_EQ(fieldsRead(p.kind, fileBytes(back)), fieldsRead(p.kind, bytes));
    EXPECT_NE(fileBytes(back), bytes);
  }
}

TEST(ToolRoundTrip, TheShippedSourcesAreWhatTheToolShowsOfTheDefaultFiles) {
  // The sources read as the files' own text form: the same exercises.
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    SCOPED_TRACE(std::string(p.name));
    std::ifstream in(kSources / (std::string(p.name.substr(4)) + ".txt"));
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const tool::ParsedText parsed = tool::parseText(p, source);
    ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().line << ": " << parsed.problems.front().message;
    ASSERT_EQ(parsed.exercises.size(), 4u);
    for (int e = 0; e < kExercises; ++e) {
      std::vector<tool::Problem> problems;
      const std::vector<uint8_t> bytes = fileBytes(defaultFile(p.kind, e));
      const tool::Exercise decoded = tool::decodeExercise(p, bytes, problems);
      EXPECT_TRUE(problems.empty());
      EXPECT_EQ(tool::showExercise(p, decoded, e + 1), tool::showExercise(p, parsed.exercises[e], e + 1));
    }
  }
}

TEST(ToolRoundTrip, TheTextNamesWordsAndPlacesAndShowsTheProgramsSentence) {
  const ToolRun shown = runTool({"montrer", "objet", defaultFile(ProgramKind::Objet, 0).string()});
  EXPECT_NE(shown.out.find("phrase 1 : maman a donné la poupée à ma soeur\n"
                           "  C.O.D. : la poupée\n"
                           "    pronom : l'\n"
                           "    place : devant a\n"
                           "    correction : donné devient donnée\n"
                           "    # → Maman l' a donnée à ma soeur .\n"
                           "  C.O.I. : à ma soeur\n"
                           "    pronom : lui\n"
                           "    place : devant a\n"),
            std::string::npos)
      << shown.out;
  // An ambiguous word gets its occurrence; the place "devant" takes the
  // fewest words that occur once.
  const tool::ProgramInfo& pronom = tool::programInfo(ProgramKind::Pronom);
  const tool::ParsedText parsed = tool::parseText(pronom,
                                                  "phrase : le chat voit le chien et le chien court\n"
                                                  "  sujet : le chat\n    pronom : il\n    place : à sa place\n"
                                                  "  sujet : le chien [2]\n    pronom : il\n    place : devant le chien court\n");
  ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
  // A text saved with a byte-order mark and Windows line ends reads the same.
  const tool::ParsedText windows = tool::parseText(
      pronom, "\xEF\xBB\xBFphrase : le chat dort\r\n\tsujet : le chat\r\n\t\tpronom : il\r\n\t\tplace : au début\r\n");
  EXPECT_TRUE(windows.problems.empty());
  const tool::Group& second = parsed.exercises[0].sentences[0].groups[1];
  EXPECT_EQ(second.start, 6);
  EXPECT_EQ(second.end, 8);
  EXPECT_EQ(second.place, 6);
  const std::string text = tool::showExercise(pronom, parsed.exercises[0], 1);
  EXPECT_NE(text.find("  sujet : le chien [2]\n    pronom : il\n    place : à sa place\n"
                      "    # → Le chat voit le chien et il court .\n"),
            std::string::npos)
      << text;
}

// ----- Faults of a teacher's text ----------------------------------------------------------

TEST(ToolText, EachFaultIsReportedWithItsLine) {
  struct Case {
    ProgramKind program;
    const char* text;
    int line;
    const char* message;
  };
  std::string longSentence = "phrase : ";
  for (int i = 0; i < 9; ++i) longSentence += "le petit chat ";
  longSentence += "dort\n";  // 130 characters
  const Case cases[] = {
      {ProgramKind::Objet, "phrase : maman a donné la poupée à ma soeur\n  C.O.D. : la poupe\n    pronom : la\n    place : devant a\n",
       2, "« la poupe » n'est pas dans la phrase"},
      {ProgramKind::Objet, "phrase : maman a donné la poupée à ma soeur\n  C.O.D. : La poupée\n",
       2, "(attention aux majuscules)"},
      {ProgramKind::Objet, "phrase : maman a donné la poupée\n  C.O.D. : la poupée\n    pronom : la\n    place : devant papa\n",
       4, "« papa » n'est pas dans la phrase"},
      {ProgramKind::Objet, "phrase : le chat voit le chien\n  C.O.D. : le chien\n    pronom : le\n    place : devant le\n",
       4, "« le » se trouve 2 fois dans la phrase"},
      {ProgramKind::Objet, "phrase : le chat voit le chien\n  C.O.D. : le chien\n    pronom : le\n    place : devant le [3]\n",
       4, "ne se trouve que 2 fois"},
      {ProgramKind::Objet, "phrase : il voit la poupée\n  C.O.D. : la poupée\n    pronom : lui\n    place : devant voit\n",
       3, "pronom inconnu « lui » pour un C.O.D."},
      {ProgramKind::Objet, "phrase : il voit la poupée\n  C.O.D. : la poupée\n    pronom : la\n    place : devant poupée\n",
       4, "à l'intérieur du complément"},
      {ProgramKind::Objet, "phrase : il voit la poupée\n  C.O.D. : la poupée\n    place : devant voit\n",
       2, "il manque « pronom : ... » pour « la poupée »"},
      {ProgramKind::Objet, "phrase : il a vu la poupée\n  C.O.D. : la poupée\n    pronom : l'\n    place : devant a\n"
                           "    correction : poupée devient poupées\n",
       5, "dans le complément"},
      {ProgramKind::Objet, "phrase : il a vu la poupée\n  C.O.D. : la poupée\n    pronom : l'\n    place : devant a\n"
                           "    correction : vu devient vueeeeeeeeeeeeeeee\n",
       5, "plus de 17 lettres"},
      {ProgramKind::Objet, "phrase : il voit la poupée\n  C.O.D. : la poupée\n    pronom : la\n    pronom : le\n",
       4, "« pronom » est déjà donné"},
      {ProgramKind::Objet, "phrase : il voit la poupée\n    pronom : la\n", 2, "s'écrit sous son groupe"},
      {ProgramKind::Objet, "phrase : il voit la poupée\n  C.O.D. : la poupée\n    nombre : pluriel\n",
       3, "mot-clé inconnu « nombre » pour exo-objet"},
      {ProgramKind::Objet, "phrase : il dort\nil dort\n", 2, "ligne illisible"},
      {ProgramKind::Objet, longSentence.c_str(), 1, "une phrase en a au plus 120"},
      {ProgramKind::Objet, "phrase : le cœur bat\n  C.O.D. : le cœur\n", 1,
       "« œ » n'existe pas dans la page de code 437 des programmes : écrivez « oe »"},
      {ProgramKind::Objet, "phrase : l’oiseau chante\n", 1, "l'apostrophe droite"},
      {ProgramKind::Objet, "phrase : le\u00A0chat dort\n", 1, "espace insécable"},
      {ProgramKind::Objet, "phrase : il dort.\n", 1, "contient un point"},
      {ProgramKind::Objet, "phrase : il  dort\n", 1, "deux espaces de suite"},
      {ProgramKind::Phrase, "phrase : le matin , il dort\n", 1, "une espace avant une virgule"},
      {ProgramKind::Phrase, "phrase : le matin,il dort\n", 1, "une virgule doit être suivie d'une espace"},
      {ProgramKind::Phrase, "phrase : le chat dort sous la table\n  complément : sous la table\n    place : à la fin\n",
       3, "laisse le complément où il est"},
      {ProgramKind::Phrase, "phrase : le chat dort sous la table\n  complément : sous la table\n    place : à sa place\n",
       3, "place illisible « à sa place »"},
      {ProgramKind::Phrase, "phrase : le chat dort sous la table\n  complément : sous la table\n",
       2, "il manque « place : ... »"},
      {ProgramKind::Phrase, "phrase : le chat dort sous la table\n  complément : sous la table\n    place : au début\n"
                            "    place : devant dort\n    place : au début\n    place : devant dort\n    place : au début\n",
       7, "au plus quatre places"},
      {ProgramKind::Pronom, "phrase : le chat dort et le chien aboie\n  sujet : le chien\n    pronom : il\n    place : à sa place\n"
                            "  sujet : le chat\n    pronom : il\n    place : à sa place\n",
       5, "le sujet qui commence la phrase doit être écrit en premier"},
      {ProgramKind::Pronom, "phrase : le chat dort\n  sujet : le chat\n    pronom : il\n    place : devant dort\n",
       4, "dans le sujet ou juste après"},
      {ProgramKind::Pronom, "phrase : le chat dort\n  sujet : le chat\n    pronom : lui\n    place : à sa place\n",
       3, "pronom inconnu « lui »"},
      {ProgramKind::Pronom, "phrase : a b c d\n  sujet : a\n    pronom : il\n    place : à sa place\n  sujet : b\n"
                            "    pronom : il\n    place : à sa place\n  sujet : c\n",
       8, "au plus deux groupes"},
      {ProgramKind::Sujet, "phrase : le chat dort\n  sujet : le chat\n    nombre : singulier\n    place : au début\n"
                           "  sujet : le chat\n    nombre : singulier\n    place : au début\n",
       5, "le même groupe est écrit deux fois"},
      {ProgramKind::Sujet, "phrase : le chat dort\n  sujet : le chat\n    nombre : beaucoup\n", 3, "nombre illisible"},
      {ProgramKind::Sujet, "phrase :\n  sujet : le chat\n", 2, "une phrase vide n'a pas de groupe"},
      {ProgramKind::Sujet, "phrase : a\nphrase : b\nphrase : c\nphrase : d\nphrase : e\n", 5, "quatre phrases au plus"},
      {ProgramKind::Sujet, "exercice 2\nphrase : il dort\n", 1, "exercice 1 attendu"},
      {ProgramKind::Sujet, "phrase 2 : il dort\n", 1, "phrase 1 attendue"},
      {ProgramKind::Sujet, "# rien\n", 0, "aucune phrase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const tool::ParsedText parsed = tool::parseText(tool::programInfo(c.program), c.text);
    std::string all;
    for (const tool::Problem& p : parsed.problems) all += std::to_string(p.line) + ": " + p.message + "\n";
    EXPECT_TRUE(std::any_of(parsed.problems.begin(), parsed.problems.end(), [&](const tool::Problem& p) {
      return p.line == c.line && p.message.find(c.message) != std::string::npos;
    })) << all;
  }
}

TEST(ToolText, AFaultWritesNothingAndLeavesTheTargetsAsTheyWere) {
  ClassFolder folder;
  const fs::path source = folder.path / "mes-exercices.txt";
  std::ofstream(source) << "exercice 1\nphrase : il voit la poupée\n  C.O.D. : la poupée\n    pronom : la\n"
                           "    place : devant voit\n"
                           "exercice 2\nphrase : il voit la poupée\n  C.O.D. : la poupe\n";
  const fs::path first = folder.path / "UN.EXO", second = folder.path / "DEUX.EXO";
  writeBytes(first, {'a', 'b', 'c'});
  const ToolRun run = runTool({"ecrire", "objet", source.string(), first.string(), second.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(source.string() + ":8: « la poupe » n'est pas dans la phrase"), std::string::npos) << run.err;
  EXPECT_EQ(fileBytes(first), std::vector<uint8_t>({'a', 'b', 'c'}));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);  // no temporary left

  // The build's command: the same fault, no default file written.
  const ToolRun build = runTool({"defauts", "objet", source.string(), (folder.path / "defauts").string()});
  EXPECT_EQ(build.status, 1);
  EXPECT_FALSE(fs::exists(folder.path / "defauts" / "ZABCOB1.EXO"));
  // One exercise for two files.
  std::ofstream(source) << "phrase : il dort\n";
  EXPECT_EQ(runTool({"ecrire", "objet", source.string(), first.string(), second.string()}).status, 1);
  EXPECT_FALSE(fs::exists(second));
  // The defaults need four whole exercises.
  EXPECT_EQ(runTool({"defauts", "objet", source.string(), (folder.path / "defauts").string()}).status, 1);
  // A good text written under a name that the programs' list does not show.
  const ToolRun named = runTool({"ecrire", "objet", source.string(), (folder.path / "exercice-du-lundi.EXO").string()});
  EXPECT_EQ(named.status, 0);
  EXPECT_NE(named.err.find("8 caractères"), std::string::npos);
}

// ----- Faults of a file ---------------------------------------------------------------------

TEST(ToolFiles, AFileOfTheWrongSizeOrProgramIsRefused) {
  ClassFolder folder;
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::string objet1 = defaultFile(ProgramKind::Objet, 0).string();
  const std::string pronom1 = defaultFile(ProgramKind::Pronom, 0).string();
  const std::string sujet2 = defaultFile(ProgramKind::Sujet, 1).string();
  const Case cases[] = {
      {{"montrer", "phrase", objet1}, "676 octets ; un fichier d'exercice de exo-phrase en a 540 (c'est la taille d'un "
                                      "fichier d'exercice de exo-objet)"},
      {{"montrer", "sujet", pronom1}, "ressemble à un fichier de exo-pronom : « exo-fichiers montrer pronom"},
      {{"montrer", "pronom", sujet2}, "ressemble à un fichier de exo-sujet"},
      {{"resultats", objet1}, "676 octets ; un fichier de résultats en a 272"},
      {{"travail", objet1}, "un fichier de travail en a 2000"},
      {{"montrer", "objet", (folder.path / "ABSENT.EXO").string()}, "fichier introuvable"},
      {{"montrer", "objet", folder.path.string()}, "c'est un dossier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(ToolFiles, KeysThatTheProgramsCannotUseAreShownAndRefused) {
  ClassFolder folder;
  std::vector<uint8_t> bytes = fileBytes(defaultFile(ProgramKind::Pronom, 2));
  // Sentence 1 holds two subjects; the one at the head goes second, as an old
  // editor left it: the programs would not count it.
  auto& r = pronom::record(bytes.data());
  std::swap(r.answers[0], r.answers[1]);
  // Sentence 2: a pronoun beyond the box.
  pronom::record(bytes.data() + 129).answers[0].pronounChoice = 9;
  const fs::path file = folder.path / "VIEUX.EXO";
  writeBytes(file, bytes);
  const ToolRun run = runTool({"montrer", "pronom", file.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("phrase 1, groupe 2 : le sujet qui commence la phrase doit être écrit en premier"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("phrase 2, groupe 1 : pronom inconnu (9)"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("# attention : phrase 2, groupe 1 : pronom inconnu (9)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("phrase 3 :"), std::string::npos);  // the rest is shown
}

TEST(ToolCommandLine, HelpUsageAndUnknownNames) {
  const ToolRun help = runTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("exo-fichiers montrer PROGRAMME FICHIER.EXO"), std::string::npos);
  EXPECT_EQ(runTool({}).status, 2);
  EXPECT_EQ(runTool({"effacer", "objet"}).status, 2);
  const ToolRun unknown = runTool({"montrer", "verbe", "A.EXO"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("programme inconnu « verbe »"), std::string::npos);
  EXPECT_EQ(runTool({"resultats", "A.res", "--tableur"}).status, 2);
  // Accented command names and every program's names are accepted.
  EXPECT_EQ(runTool({"vérifier", "exo-pronom2", "-"}, "phrase : il dort\n").status, 0);
}

// ----- Results and work files ---------------------------------------------------------------

std::vector<uint8_t> resultsFile() {
  ResultsTable table;
  StudentRow& lea = table.rows[0];
  setFieldText(lea.firstName, kFirstNameSize, "L\x82" "a");
  lea.slotExercise[0] = 0;
  lea.slotFinished[0] = 1;
  lea.slotExercise[1] = 2;
  lea.setErrors(1, 12);
  StudentRow& jean = table.rows[1];
  setFieldText(jean.firstName, kFirstNameSize, "Jean; Paul");
  jean.slotExercise[0] = 1;
  jean.slotFinished[0] = 1;
  jean.setErrors(0, 3);
  std::vector<uint8_t> bytes(kResultsFileSize, 0);
  std::memcpy(bytes.data(), table.rows.data(), sizeof table.rows);
  return bytes;
}

TEST(ToolReports, ResultsAsATableAndAsCsv) {
  const std::vector<uint8_t> bytes = resultsFile();
  EXPECT_EQ(tool::resultsTable(bytes),
            "Élève               Exercice   Fini   Erreurs\n"
            "----------------    --------   ----   -------\n"
            "Léa                        1   oui          0\n"
            "                           3   non         12\n"
            "Jean; Paul                 2   oui          3\n");
  EXPECT_EQ(tool::resultsCsv(bytes),
            "prénom;exercice;fini;erreurs\n"
            "Léa;1;oui;0\n"
            "Léa;3;non;12\n"
            "\"Jean; Paul\";2;oui;3\n");
  ResultsTable empty;
  std::vector<uint8_t> none(kResultsFileSize, 0);
  std::memcpy(none.data(), empty.rows.data(), sizeof empty.rows);
  EXPECT_EQ(tool::resultsTable(none), "Aucun résultat.\n");
  EXPECT_EQ(tool::resultsCsv(none), "prénom;exercice;fini;erreurs\n");
}

TEST(ToolReports, AWorkFileListsTheKeysByName) {
  WorkLog log;
  const std::vector<uint8_t> codes = {0, key::kRight, 0, key::kRight, 0, key::kRight, key::kEnter, 'o', 0x82,
                                      key::kAbort, 0, key::kF1, 0, key::kUp, 0, key::kLeft, ' ', key::kEnter};
  std::copy(codes.begin(), codes.end(), log.bytes.begin());
  EXPECT_EQ(tool::workListing(log.bytes),
            "12 touches\n"
            "    1  Droite ×3\n"
            "    4  Entrée\n"
            "    5  o\n"
            "    6  é\n"
            "    7  Ctrl+T\n"
            "    8  F1\n"
            "    9  Haut\n"
            "   10  Gauche\n"
            "   11  Espace\n"
            "   12  Entrée\n");
  EXPECT_EQ(tool::workListing(WorkLog().bytes), "Aucune touche : le travail est vide.\n");
  WorkLog full;
  full.bytes.fill('x');
  full.bytes.back() = key::kAbort;
  EXPECT_EQ(tool::workListing(full.bytes),
            "2000 touches (le travail est plein : la dernière touche a arrêté le tour de l'élève)\n"
            "    1  x ×1999\n"
            " 2000  Ctrl+T\n");
}

}  // namespace
}  // namespace exo::test
