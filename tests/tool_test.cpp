// exo-fichiers: the round trip of every default exercise file through its
// text form, the faults of a teacher's text and of the files it is given,
// the results and work files told in words.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/data.h"
#include "core/teacher.h"
#include "engines/objet/objet.h"
#include "engines/objet/records.h"
#include "engines/phrase/phrase.h"
#include "engines/phrase/records.h"
#include "engines/pronom/pronom.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"
#include "engines/sujet/sujet.h"
#include "exercise_fields.h"
#include "fichiers/cli/cli.h"
#include "fichiers/reports/reports.h"
#include "fichiers/text/exercise_text.h"
#include "scenario.h"
#include "teacher_session.h"

namespace fs = std::filesystem;

namespace exo::test {
namespace {

using tool::ProgramKind;

// Both folders arrive as macros that the build must define as string literals. The default files
// are the binary exercises that serve as expected bytes; the sources are the teacher's texts of
// the same exercises, one .txt per program.
const fs::path kDefaults = EXO_DEFAULTS_DIR;
const fs::path kSources = EXO_EXERCISES_DIR;

// Reads in binary, so that no byte is translated. A file that cannot be opened gives an empty
// vector rather than an exception, so a missing file shows up as a failed comparison with the
// bytes expected.
std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held, since an output stream opened this way truncates it. The stream
// closes when the function returns, so the bytes are on the file before the tool is run on it.
void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The three things a caller of the command would see: its exit status, its standard output and its
// standard error. Across these tests 0 is success, 1 a fault in a text or a file, and 2 a faulty
// command line.
struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the tool inside the test process, with string streams in place of the terminal, so that
// output and messages can be compared to the last character. The input stands for the standard
// input, which the commands read when the text argument is "-". The call inside is qualified to
// reach the tool's own function, not this one.
ToolRun runTool(std::vector<std::string> args, const std::string& input = {}) {
  std::ostringstream out, err;
  std::istringstream in(input);
  const int status = tool::runTool(args, out, err, in);
  return {status, out.str(), err.str()};
}

// The exercise counts from 0 here, while the texts and messages count from 1: for exo-objet,
// exercise 1 is ZABCOB2.EXO, the second default name.
fs::path defaultFile(ProgramKind kind, int e) {
  return kDefaults / std::string(tool::programInfo(kind).defaultNames[static_cast<std::size_t>(e)]);
}

// ----- Round trip -------------------------------------------------------------------------

TEST(ToolRoundTrip, EveryDefaultFileShownAndWrittenBackGivesTheSameBytes) {
  // A single folder serves all the programs in turn: E1.EXO and its neighbours are written again
  // on each pass, over the files of the program before. The comparison must therefore stay inside
  // the loop, right after the write.
  ClassFolder folder;
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    SCOPED_TRACE(std::string(p.name));
    // All the exercises of a program go to one call of montrer, so the text that comes out holds
    // several "exercice N" headings. That same text feeds ecrire below, which wants one file name
    // per exercise.
    std::vector<std::string> args = {"montrer", std::string(p.name)};
    for (int e = 0; e < kExercises; ++e) args.push_back(defaultFile(p.kind, e).string());
    const ToolRun shown = runTool(args);
    // An assertion that stops the test here, as the text shown is the input of the next step: a
    // failure to show would otherwise be reported a second time as a failure to write.
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    // The "-" makes ecrire take its text from the standard input, which runTool() fills with what
    // montrer has just shown. No text file comes between the two commands.
    std::vector<std::string> write = {"ecrire", std::string(p.name), "-"};
    for (int e = 0; e < kExercises; ++e) write.push_back((folder.path / ("E" + std::to_string(e + 1) + ".EXO")).string());
    const ToolRun written = runTool(write, shown.out);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err, "");
    for (int e = 0; e < kExercises; ++e) {
      // Compares raw bytes, not fields: the default files must hold nothing that the text form
      // cannot carry, such as leftovers behind a text. The next test covers files that do hold
      // such leftovers.
      EXPECT_EQ(fileBytes(folder.path / ("E" + std::to_string(e + 1) + ".EXO")), fileBytes(defaultFile(p.kind, e)))
          << "exercise " << e + 1;
    }
  }
}

// Plants bytes that the programs do not read into a good file, sends it through the text form and
// expects the fields that count to come back while the leftovers do not. Full equality of the
// bytes would be the wrong check here.
TEST(ToolRoundTrip, KeepsEveryFieldThatTheProgramsReadOfAFileMadeByTheirEditor) {
  ClassFolder folder;
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    SCOPED_TRACE(std::string(p.name));
    std::vector<uint8_t> bytes = fileBytes(defaultFile(p.kind, 0));
    for (int s = 0; s < kSentences; ++s) {
      // Records follow one another without a gap, so sentence s starts at s times the record size.
      // A record is the text field first, then two answer keys of equal size.
      uint8_t* record = bytes.data() + s * p.layout.recordSize;
      // Characters of an older, longer text behind the end of the text.
      const std::size_t end = fieldText(record, kTextSize).size();
      // Starts one past the end so that the byte which closes the text stays in place. For a text
      // of 20 characters, byte 20 is kept and bytes 21 up to the end of the field become 'x';
      // overwriting byte 20 would lengthen the text itself.
      for (std::size_t i = end + 1; i < kTextSize; ++i) record[i] = 'x';
      // Skips the text and the first key to reach the second one. The first two bytes of a key are
      // the start and the end of its group, so two zeros frame no word at all and mark the key as
      // empty.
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
      // Index 10 lies behind the end of the corrected word: "donnée" takes six characters, so the
      // letter planted here belongs to no word that is read.
      r.answers[0].correctedWord[10] = 'z';
      // A correction counts when it has a word to put in; a gap alone must leave no "correction"
      // line in the text, and so come back as if it had not been set.
      r.answers[1].correctionGap = 4;
    }
    if (p.kind == ProgramKind::Phrase) {
      // A later, shorter recording leaves an older place behind an empty entry.
      auto& r = phrase::record(bytes.data());
      // The three entries read as the single place 2: the empty entry in the middle ends the list,
      // so the 0 behind it must not come back as a place at the start of the sentence.
      r.answers[0].movePlaces[0] = 2;
      r.answers[0].movePlaces[1] = phrase::kNoPlace;
      r.answers[0].movePlaces[2] = 0;
      // The text form has no keyword for this byte, so it is lost on the way through the text, and
      // the comparison of the fields read must not depend on it.
      r.answers[0].reserved = 7;
    }
    const fs::path made = folder.path / "MADE.EXO", back = folder.path / "BACK.EXO";
    writeBytes(made, bytes);
    const ToolRun shown = runTool({"montrer", std::string(p.name), made.string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    ASSERT_EQ(runTool({"ecrire", std::string(p.name), "-", back.string()}, shown.out).status, 0);
    // Compares what the programs would take from the two files. If the text form dropped a field
    // that matters, or took a leftover for a real value, the two lists would differ.
    EXPECT_EQ(fieldsRead(p.kind, fileBytes(back)), fieldsRead(p.kind, bytes));
    // Proves that the leftovers were really there and that the tool does not copy them. Without
    // this line the test would also pass if the loops above had changed nothing.
    EXPECT_NE(fileBytes(back), bytes);
  }
}

TEST(ToolRoundTrip, TheShippedSourcesAreWhatTheToolShowsOfTheDefaultFiles) {
  // The sources read as the files' own text form: the same exercises.
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    SCOPED_TRACE(std::string(p.name));
    // Dropping the first four characters removes "exo-" from the program's name: "exo-objet" leads
    // to objet.txt.
    std::ifstream in(kSources / (std::string(p.name.substr(4)) + ".txt"));
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const tool::ParsedText parsed = tool::parseText(p, source);
    // The message reads the first problem, which exists whenever the assertion fails: the streamed
    // part is evaluated only then, not when the list is empty.
    ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().line << ": " << parsed.problems.front().message;
    ASSERT_EQ(parsed.exercises.size(), 4u);
    for (int e = 0; e < kExercises; ++e) {
      std::vector<tool::Problem> problems;
      const std::vector<uint8_t> bytes = fileBytes(defaultFile(p.kind, e));
      const tool::Exercise decoded = tool::decodeExercise(p, bytes, problems);
      EXPECT_TRUE(problems.empty());
      // Both sides go through showExercise(), so the comparison is on the normal written form. The
      // shipped text may thus carry comments or a layout of its own, provided that it gives the
      // same exercise as the binary file.
      EXPECT_EQ(tool::showExercise(p, decoded, e + 1), tool::showExercise(p, parsed.exercises[e], e + 1));
    }
  }
}

TEST(ToolRoundTrip, TheTextNamesWordsAndPlacesAndShowsTheProgramsSentence) {
  // The words count from 0: maman 0, a 1, donné 2, la 3, poupée 4. The place before word 1 is
  // written "devant a", one word being enough because "a" occurs once in the sentence. The line
  // after the arrow is the sentence the pupil should reach, with the correction applied.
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
  // "le chien" occurs twice, at words 3 and 6. The subject needs the mark [2] to mean the second,
  // while the place manages without one: "le chien court" is long enough to match at word 6 alone.
  const tool::ParsedText parsed = tool::parseText(pronom,
                                                  "phrase : le chat voit le chien et le chien court\n"
                                                  "  sujet : le chat\n    pronom : il\n    place : à sa place\n"
                                                  "  sujet : le chien [2]\n    pronom : il\n    place : devant le chien court\n");
  ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
  // A text saved with a byte-order mark and Windows line ends reads the same.
  const tool::ParsedText windows = tool::parseText(
      pronom, "\xEF\xBB\xBFphrase : le chat dort\r\n\tsujet : le chat\r\n\t\tpronom : il\r\n\t\tplace : au début\r\n");
  EXPECT_TRUE(windows.problems.empty());
  // Words count from 0 and the end is one past the last word: le 0, chat 1, voit 2, le 3, chien 4,
  // et 5, le 6, chien 7, court 8. The second "le chien" is therefore 6 to 8, and "devant le chien
  // court" is place 6.
  const tool::Group& second = parsed.exercises[0].sentences[0].groups[1];
  EXPECT_EQ(second.start, 6);
  EXPECT_EQ(second.end, 8);
  EXPECT_EQ(second.place, 6);
  // The place typed as "devant le chien court" comes back as "à sa place", since place 6 is also
  // the start of the group. Two spellings of one place thus end in a single form, and the
  // occurrence mark is kept where it is needed.
  const std::string text = tool::showExercise(pronom, parsed.exercises[0], 1);
  EXPECT_NE(text.find("  sujet : le chien [2]\n    pronom : il\n    place : à sa place\n"
                      "    # → Le chat voit le chien et il court .\n"),
            std::string::npos)
      << text;
}

// Checks texts where a part of the sentence could be taken for syntax. Each one is written, shown,
// and written again from what was shown; the two files must then be equal, which proves that the
// shown form means the same as the typed one.
TEST(ToolRoundTrip, WordsThatLookLikeMarksAndASpaceBeforeACommaReadBack) {
  ClassFolder folder;
  struct Case {
    ProgramKind program;
    std::string text, shown;
  };
  // In the second text the words are alors 0, [2] 1, le 2, chien 3, aboie 4. Written "devant [2]",
  // the place would read as an occurrence mark with no word before it; with [1] behind it, it is
  // the first word spelled "[2]", and the pronoun lands between "Alors" and "[2]".
  const Case cases[] = {
      // A word of the sentence that looks like "[2]", at the end of a group
      // and after a place, gets its own mark.
      {ProgramKind::Pronom,
       "phrase : le chat [2] dort\n  sujet : le chat [2] [1]\n    pronom : il\n    place : à sa place\n"
       "phrase : alors [2] le chien aboie\n  sujet : le chien\n    pronom : il\n    place : devant [2] [1]\n",
       "phrase 1 : le chat [2] dort\n  sujet : le chat [2] [1]\n    pronom : il\n    place : à sa place\n"
       "    # → Il dort .\n\n"
       "phrase 2 : alors [2] le chien aboie\n  sujet : le chien\n    pronom : il\n    place : devant [2] [1]\n"
       "    # → Alors il [2] aboie .\n"},
      // The editor of exo-sujet keeps a space before a comma.
      {ProgramKind::Sujet,
       "phrase : le chat , que tu vois , dort\n  sujet : le chat\n    nombre : singulier\n    place : à sa place\n",
       "phrase 1 : le chat , que tu vois , dort\n  sujet : le chat\n    nombre : singulier\n    place : à sa place\n"
       "    # → C'est le chat qui , que tu vois , dort .\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The same cut as for the source files, used here to pass the short name "pronom" to the
    // commands. Other tests pass the full "exo-pronom", so both forms of the argument are
    // exercised.
    const std::string name(tool::programInfo(c.program).name.substr(4));
    const fs::path first = folder.path / "PREMIER.EXO", second = folder.path / "SECOND.EXO";
    const ToolRun written = runTool({"ecrire", name, "-", first.string()}, c.text);
    ASSERT_EQ(written.status, 0) << written.err;
    const ToolRun shown = runTool({"montrer", name, first.string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Looks for the expected part instead of comparing the whole output, which also has a heading
    // with the file's name and the empty sentences that fill up the exercise.
    EXPECT_NE(shown.out.find(c.shown), std::string::npos) << shown.out;
    ASSERT_EQ(runTool({"ecrire", name, "-", second.string()}, shown.out).status, 0);
    EXPECT_EQ(fileBytes(second), fileBytes(first));
  }
  // The other editors put the space after the comma: a text with one before
  // it is refused for them.
  EXPECT_EQ(runTool({"verifier", "pronom", "-"}, "phrase : le chat , que tu vois , dort\n").status, 1);
}

// Sentences as the exercise editors leave them: "mot,suivant" as typed, a
// space typed before a comma moved behind the commas that follow it but in
// exo-sujet ("dort , , vite" becomes "dort, , vite"), a space typed first
// kept (the programs see an empty word before it, which a group or a
// correction may take).
TEST(ToolRoundTrip, SentencesAsTheEditorsLeaveThemShowAndReadBack) {
  // The two exercises are built by hand as bytes, not through ecrire, so that they hold what an
  // editor would leave even if the tool's own writing changed.
  ClassFolder folder;
  // A whole exercise of zeros: the sentences that are not filled in below keep an empty text and
  // empty keys, and have to show as "phrase vide".
  std::vector<uint8_t> objetBytes(static_cast<std::size_t>(objet::kLayout.exerciseSize()), 0);
  // Gives a reference into the vector's own bytes, so what is assigned to a record lands directly
  // in the future file. The vector must keep its size from here on, or the references would
  // dangle.
  const auto objetRecord = [&](int s) -> objet::SentenceRecord& {
    return objet::record(objetBytes.data() + s * objet::kLayout.recordSize);
  };
  // Words are cut at spaces alone, so this sentence has five: "le", "matin,il", "dort,", "," and
  // "vite". A comma without a space around it joins its neighbours into one word.
  setFieldText(objetRecord(0).text, kTextSize, "le matin,il dort, , vite");
  setFieldText(objetRecord(1).text, kTextSize, " il voit le chat");
  objetRecord(1).answers[0] = {0, 1, 3, 2, 1, 0, {}};  // C.O.I. the empty word, "lui" before "le"
  objetRecord(1).answers[1] = {3, 5, 2, 1, 4, 0, {}};  // C.O.D. "le chat", "le" before "voit"
  // The leading space gives the sentence an empty word 0: il 1, voit 2, le 3, chat 4. The first
  // three numbers of a key are the start, the end and the place, so this one frames words 3 and 4
  // and puts the pronoun before word 2.
  objetRecord(1).answers[1].correctionGap = 0;
  // The correction applies to word 0, the empty one, and replaces it with "x". Hence the expected
  // line "X il le voit": the new word comes first and takes the capital. The size of the field
  // itself is passed, so the word cannot run past it.
  setFieldText(objetRecord(1).answers[1].correctedWord, sizeof objetRecord(1).answers[1].correctedWord, "x");
  std::vector<uint8_t> sujetBytes(static_cast<std::size_t>(sujet::kLayout.exerciseSize()), 0);
  const auto sujetRecord = [&](int s) -> sujet::SentenceRecord& {
    return sujet::record(sujetBytes.data() + s * sujet::kLayout.recordSize);
  };
  setFieldText(sujetRecord(0).text, kTextSize, " le chat ,que tu vois,dort");
  // The words are an empty one 0, le 1, chat 2, ",que" 3, tu 4 and "vois,dort" 5. The key below
  // frames words 1 and 2 and has place 1, the group's own start, which the text writes as "à sa
  // place".
  sujetRecord(0).answers[0] = {1, 3, 1, 0};
  setFieldText(sujetRecord(1).text, kTextSize, "le matin , les enfants jouent");
  sujetRecord(1).answers[0] = {3, 5, 3, 1};
  // Here the comma stands alone as word 2 (le 0, matin 1), so "les enfants" is 3 to 5. The last
  // number is the choice of the frame: 1 gives the plural "ce sont", against 0 and "c'est" in the
  // sentence before.
  struct Case {
    ProgramKind program;
    // A reference to the vectors built above, not a copy: they must outlive the table and be
    // complete before it is used.
    const std::vector<uint8_t>& bytes;
    std::string shown;
  };
  const std::string lastTwoEmpty = "\nphrase 3 :\n  # phrase vide\n\nphrase 4 :\n  # phrase vide\n";
  // The expected texts are whole outputs, to the last line. In the first sentence of exo-sujet the
  // arrow is followed by two spaces and a small "c'est": the empty word still stands first, with
  // nothing to show but the space after it.
  const Case cases[] = {
      {ProgramKind::Objet, objetBytes,
       "exercice 1\n"
       "# LU.EXO (exo-objet)\n"
       "\n"
       "phrase 1 : le matin,il dort, , vite\n"
       "  # aucun complément d'objet\n"
       "\n"
       "phrase 2 : ␣ il voit le chat\n"
       "  # ␣ : un mot vide, devant l'espace qui commence la phrase\n"
       "  C.O.I. : ␣\n"
       "    pronom : lui\n"
       "    place : devant le\n"
       "    # → Il voit lui le chat .\n"
       "  C.O.D. : le chat\n"
       "    pronom : le\n"
       "    place : devant voit\n"
       "    correction : ␣ devient x\n"
       "    # → X il le voit .\n" +
           lastTwoEmpty},
      {ProgramKind::Sujet, sujetBytes,
       "exercice 1\n"
       "# LU.EXO (exo-sujet)\n"
       "\n"
       "phrase 1 : ␣ le chat ,que tu vois,dort\n"
       "  # ␣ : un mot vide, devant l'espace qui commence la phrase\n"
       "  sujet : le chat\n"
       "    nombre : singulier\n"
       "    place : à sa place\n"
       "    # →  c'est le chat qui ,que tu vois,dort .\n"
       "\n"
       "phrase 2 : le matin , les enfants jouent\n"
       "  sujet : les enfants\n"
       "    nombre : pluriel\n"
       "    place : à sa place\n"
       "    # → Le matin , ce sont les enfants qui jouent .\n" +
           lastTwoEmpty},
  };
  for (const Case& c : cases) {
    const std::string name(tool::programInfo(c.program).name.substr(4));
    SCOPED_TRACE(name);
    // The name matters for the first file, as montrer repeats it in the heading "# LU.EXO" that
    // the expected texts contain. The copy has another name so that the original stays available
    // to compare with.
    const fs::path file = folder.path / "LU.EXO", back = folder.path / "RELU.EXO";
    writeBytes(file, c.bytes);
    const ToolRun shown = runTool({"montrer", name, file.string()});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.out, c.shown);
    const ToolRun written = runTool({"ecrire", name, "-", back.string()}, shown.out);
    ASSERT_EQ(written.status, 0) << written.err;
    // The file has no leftovers behind its texts, so every byte must come back, including the
    // zeros of the two sentences left empty.
    EXPECT_EQ(fileBytes(back), c.bytes);
  }
}

// A session of exo-objet: what its editor kept of the teacher's typing, saved
// in an exercise file, shows and reads back.
TEST(ToolRoundTrip, AnExerciseFileSavedByTheProgramShowsAndReadsBack) {
  // Takes the file from the program's own editor instead of from bytes made by the test, which
  // ties the tool's idea of an editor's sentence to what the editor really saves. The files are
  // looked at only once runProgram() has succeeded.
  TeacherSession s;
  s.teacher();
  s.command(1);  // "Ecrire les exercices"
  s.type("11");
  s.anyKey();
  // Typed with two spaces after "il" and a space before the first comma. The text expected below
  // has one space and "dort, , vite": the double space is reduced to one, and the space before the
  // comma goes behind it, where it meets the space already there.
  s.type("le matin,il  dort , , vite");
  s.enter();
  s.newRun();
  s.zero();
  s.type("12");
  s.anyKey();
  s.type(" il voit le chat");
  s.enter();
  s.newRun();
  s.zero();
  s.type("0");
  s.command(10);  // "Sauvegarde des exercices": exercise 1, a new name
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.entry(4);
  s.newName("LUNDI", "EXO");
  s.confirm();
  s.leave();
  ASSERT_TRUE(s.runProgram()) << s.dump();
  ASSERT_TRUE(s.exists("LUNDI.EXO"));
  const ToolRun shown = runTool({"montrer", "objet", s.file("LUNDI.EXO").string()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  EXPECT_NE(shown.out.find("phrase 1 : le matin,il dort, , vite\n"
                           "  # aucun complément d'objet\n"
                           "\n"
                           "phrase 2 : ␣ il voit le chat\n"
                           "  # ␣ : un mot vide, devant l'espace qui commence la phrase\n"
                           "  # aucun complément d'objet\n"),
            std::string::npos)
      << shown.out;
  // Writes the copy next to the program's file, then compares the raw bytes: the editor's file
  // must have no byte that the text form loses.
  ASSERT_EQ(runTool({"ecrire", "objet", "-", s.file("RELU.EXO").string()}, shown.out).status, 0);
  EXPECT_EQ(s.read("RELU.EXO"), s.read("LUNDI.EXO"));
}

// Every sentence that the exercise editor can leave, and only those: the
// clean-up of every typed text of up to 10 characters (letters, commas,
// spaces) against the text form's checks of every sentence of up to 8.
TEST(ToolText, TakesEverySentenceThatTheEditorLeavesAndNoOther) {
  // Builds every text up to the length, shortest first. Each pass adds the three characters to the
  // texts of the last length, which lie between the two indices; the upper one is fixed before the
  // loop because the vector grows inside it. Length 10 gives 1 + 3 + 9 + … + 59049 = 88573 texts,
  // and length 8 gives 9841.
  const auto textsUpTo = [](std::size_t length) {
    std::vector<std::string> texts = {""};
    for (std::size_t from = 0; texts.back().size() < length;) {
      const std::size_t to = texts.size();
      for (std::size_t i = from; i < to; ++i) {
        for (const char c : {'a', ',', ' '}) texts.push_back(texts[i] + c);
      }
      from = to;
    }
    return texts;
  };
  // The typed texts go two characters further than the sentences because the clean-up can shorten:
  // "dort, , vite" comes from "dort , , vite", one character longer. With equal lengths, some
  // sentences that the editor can leave would be missing from the set and be reported wrongly.
  const std::vector<std::string> typed = textsUpTo(10), sentences = textsUpTo(8);
  for (const tool::ProgramInfo& p : tool::allPrograms()) {
    SCOPED_TRACE(std::string(p.name));
    std::set<std::string> left;
    // The second argument asks for the space to be moved behind the comma, so it is the opposite
    // of the program's property. The set is built anew for each program, as the same typing may
    // leave different sentences.
    for (const std::string& t : typed) left.insert(normaliseSentence(t, !p.keepsSpaceBeforeComma));
    for (const std::string& text : sentences) {
      // The empty text is no sentence to check: in a file it stands for an unused one, which has a
      // form of its own.
      if (text.empty()) continue;
      tool::Sentence sentence;
      sentence.text = text;
      // An equality of two truths, so it fails both ways: when the checks refuse a sentence the
      // editor can leave, and when they accept one that no typing gives.
      EXPECT_EQ(tool::checkSentence(p, sentence).empty(), left.count(text) == 1) << "« " << text << " »";
    }
  }
  // Long words: the editor cuts them at 29 characters, but a comma typed
  // after a space (moved behind the commas) joins the word before it.
  const std::string a29(29, 'a');
  struct Case {
    std::string text;
    bool objet, sujet;
  };
  // For exo-objet a word of 29 letters and a comma, 30 characters, is possible: the comma was
  // typed as a word of its own and joined afterwards. Up to 29 commas can join that way, as a run
  // of 30 would itself be cut. exo-sujet moves nothing, so there the limit of 29 holds for the
  // word as it stands.
  const Case cases[] = {
      {a29, true, true},
      {a29 + "a", false, false},
      {a29 + ",", true, false},                                 // typed "aaa… ,"
      {a29 + std::string(29, ','), true, false},                // typed "aaa… ,,,…"
      {a29 + std::string(30, ','), false, false},
      {"b, " + a29 + ", , c", true, false},
      {" " + a29 + ", il", true, false},
      {" il ,dort", false, true},
      {"a," + [] { std::string s; for (int i = 0; i < 58; ++i) s += " ,"; return s; }(), true, true},
      // 120 characters, typed as many: "aaa… ,,b cccc… cccc… cccc…".
      {a29 + ",, b" + [] { std::string s; for (int i = 0; i < 3; ++i) s += " " + std::string(28, 'c'); return s; }(),
       true, false},
      // Typed for exo-objet, it would take 121 characters: "a , , , …".
      {"a," + [] { std::string s; for (int i = 0; i < 59; ++i) s += " ,"; return s; }(), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tool::Sentence sentence;
    sentence.text = c.text;
    EXPECT_EQ(tool::checkSentence(tool::programInfo(ProgramKind::Objet), sentence).empty(), c.objet);
    EXPECT_EQ(tool::checkSentence(tool::programInfo(ProgramKind::Sujet), sentence).empty(), c.sujet);
  }
  // The tool knows which editor keeps a space before a comma.
  for (const EngineFactory make : {objet::makeEngine, phrase::makeEngine, pronom::makeEngine, sujet::makeEngine}) {
    // Starts the real program with its engine, so the property is compared with what the program
    // itself uses. The two have opposite meanings, one that the space is kept and the other that
    // it is moved, hence the negation below.
    Scenario s(make);
    const tool::ProgramInfo* p = tool::findProgram(s.program.engine().programName());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->keepsSpaceBeforeComma, !s.program.differences().editorMovesCommaSpace) << p->name;
  }
}

// Each form breaks a different rule of UTF-8. The message names the first byte of the faulty
// sequence, not the one where the decoder gives up: for E0 80 AF it is e0.
TEST(ToolText, OverlongSurrogateAndOutOfRangeFormsAreNotUtf8) {
  struct Case {
    const char* bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"\xC0\xAF", "\\xc0"},              // "/" in two bytes
      {"\xE0\x80\xAF", "\\xe0"},          // "/" in three bytes
      {"\xED\xA0\x80", "\\xed"},          // the surrogate U+D800
      {"\xF4\x90\x80\x80", "\\xf4"},      // U+110000, beyond the last character
      {"\xF8\x88\x80\x80\x80", "\\xf8"},  // a five-byte form
      {"\x80", "\\x80"},                  // a continuation byte alone
      {"\xC3", "\\xc3"},                  // a sequence cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The bytes are put at the end of a line that is otherwise good, so the encoding is its one
    // fault. For the sequence cut short, the line end comes where the second byte should be.
    const ToolRun run = runTool({"verifier", "objet", "-"}, std::string("phrase : il dort ") + c.bytes + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("(entrée):1: le texte n'est pas écrit en UTF-8 (l'octet ") + c.shown +
                           ") : enregistrez-le en UTF-8\n");
  }
  // Three lines are faulty, one of them a comment, since the encoding is checked before the lines
  // are understood. They give one message, with the number of the first line and a count of the 2
  // others, instead of one message per line.
  EXPECT_EQ(runTool({"verifier", "objet", "-"}, "phrase : il \xC0\xAF\n# \xC0\xAF\nphrase : \xFF\n").err,
            "(entrée):1: le texte n'est pas écrit en UTF-8 (l'octet \\xc0) ; 2 autres lignes aussi : enregistrez-le en "
            "UTF-8\n");
  // The length is given because a plain literal would end at its null byte: "phrase : il dort" has
  // 16 characters, and the null is the 17th. The message carries no line number, as such an input
  // is no text at all.
  EXPECT_EQ(runTool({"verifier", "objet", "-"}, std::string("phrase : il dort\0", 17)).err,
            "(entrée): ce n'est pas un texte : il contient des octets nuls (un fichier d'exercice se montre avec "
            "« exo-fichiers montrer »)\n");
  // Well-formed characters of every length still read.
  EXPECT_EQ(runTool({"verifier", "objet", "-"}, "phrase : \xC3\xA9t\xC3\xA9 \xE2\x94\x80 \xCF\x80\n").status, 0);
}

// ----- Faults of a teacher's text ----------------------------------------------------------

TEST(ToolText, EachFaultIsReportedWithItsLine) {
  // The line is the one the message must carry, counted from 1; 0 stands for a fault of the text
  // as a whole, such as having no sentence. The message is a fragment, not the full wording.
  struct Case {
    ProgramKind program;
    const char* text;
    int line;
    const char* message;
  };
  std::string longSentence = "phrase : ";
  // "le petit chat " has 14 characters, so nine of them make 126, and the last word brings the
  // sentence to 130, ten over the limit.
  for (int i = 0; i < 9; ++i) longSentence += "le petit chat ";
  longSentence += "dort\n";  // 130 characters
  // The table keeps a pointer to the long sentence's characters, so that string must not change
  // after this point. A fault is tied to the line that has to be corrected: a missing pronoun is
  // told on the line of its group, a wrong place on the line of the place. For "devant le [3]",
  // the sentence has "le" at words 0 and 3, so there is no third one.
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
      {ProgramKind::Phrase, "phrase : le matin ,il dort\n", 1, "une espace avant une virgule"},
      {ProgramKind::Objet, "phrase : il dort anticonstitutionnellementaussi\n", 1,
       "le mot « anticonstitutionnellementaussi » a plus de 29 lettres : l'éditeur le couperait"},
      {ProgramKind::Objet, "phrase : le ␣ chat\n", 1, "« ␣ » ne s'écrit qu'en tête d'une phrase qui commence par une espace"},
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
    // Gathers all the problems found, so that a failed case shows what the parser said instead of
    // the message expected.
    for (const tool::Problem& p : parsed.problems) all += std::to_string(p.line) + ": " + p.message + "\n";
    // One problem must have both the line and the fragment. Others may stand beside it, since a
    // fault can bring a second one with it, as an incomplete group does.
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
  // Three bytes that could not pass for an exercise: if the first file were written before the
  // second exercise was checked, its content would change.
  writeBytes(first, {'a', 'b', 'c'});
  const ToolRun run = runTool({"ecrire", "objet", source.string(), first.string(), second.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(source.string() + ":8: « la poupe » n'est pas dans la phrase"), std::string::npos) << run.err;
  EXPECT_EQ(fileBytes(first), std::vector<uint8_t>({'a', 'b', 'c'}));
  EXPECT_FALSE(fs::exists(second));
  // The two entries are the source and the first target. A count, unlike a check by name, also
  // notices a temporary file whose name the test does not know.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);  // no temporary left

  // The build's command: the same fault, no default file written.
  const ToolRun build = runTool({"defauts", "objet", source.string(), (folder.path / "defauts").string()});
  EXPECT_EQ(build.status, 1);
  EXPECT_FALSE(fs::exists(folder.path / "defauts" / "ZABCOB1.EXO"));
  // One exercise for two files.
  std::ofstream(source) << "phrase : il dort\n";
  // The number of exercises must match the number of files, so the second target does not get an
  // empty exercise or a copy of the first.
  EXPECT_EQ(runTool({"ecrire", "objet", source.string(), first.string(), second.string()}).status, 1);
  EXPECT_FALSE(fs::exists(second));
  // The defaults need four whole exercises.
  EXPECT_EQ(runTool({"defauts", "objet", source.string(), (folder.path / "defauts").string()}).status, 1);
  // A good text written under a name that the programs' list does not show.
  const ToolRun named = runTool({"ecrire", "objet", source.string(), (folder.path / "exercice-du-lundi.EXO").string()});
  // A warning, not a refusal: the status is 0 and the file is written, while the standard error
  // says that the name is longer than the 8 characters the programs' list can show.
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
  // The size is the first thing that tells the files apart: 676 bytes are four sentences of 169
  // for exo-objet, 540 are four of 135 for exo-phrase, and 516 are four of 129 for exo-pronom.
  // When the size fits another program, the message names that program.
  const Case cases[] = {
      {{"montrer", "phrase", objet1}, "676 octets ; un fichier d'exercice d'exo-phrase en a 540 (c'est la taille d'un "
                                      "fichier d'exercice d'exo-objet)"},
      {{"montrer", "pronom", objet1}, "676 octets ; un fichier d'exercice d'exo-pronom en a 516 (c'est la taille d'un "
                                      "fichier d'exercice d'exo-objet)"},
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
  // After the swap the subject at the head of the sentence is group 2, which is the number in the
  // message expected. The second fault goes into the next record, 129 bytes further on: a file of
  // exo-pronom has 516 bytes for four sentences.
  std::swap(r.answers[0], r.answers[1]);
  // Sentence 2: a pronoun beyond the box.
  pronom::record(bytes.data() + 129).answers[0].pronounChoice = 9;
  const fs::path file = folder.path / "VIEUX.EXO";
  writeBytes(file, bytes);
  // One run has to report both faults: the first must not stop the reading. They go to the
  // standard error for the teacher and into the shown text as comments, so the text still reads as
  // an exercise.
  const ToolRun run = runTool({"montrer", "pronom", file.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("phrase 1, groupe 2 : le sujet qui commence la phrase doit être écrit en premier"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("phrase 2, groupe 1 : pronom inconnu (9)"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("# attention : phrase 2, groupe 1 : pronom inconnu (9)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("phrase 3 :"), std::string::npos);  // the rest is shown
}

TEST(ToolFiles, AFileOfTheOtherProgramShowsNothingAndSaysWhoseItIs) {
  // Read as the other program, a file of exo-pronom or exo-sujet has keys out
  // of range (a subject framed at its start reads as the pronoun 0): only the
  // one message, and nothing on the output, even beside a good file.
  const std::string pronom1 = defaultFile(ProgramKind::Pronom, 0).string();
  const std::string sujet2 = defaultFile(ProgramKind::Sujet, 1).string();
  const ToolRun asSujet = runTool({"montrer", "sujet", pronom1});
  EXPECT_EQ(asSujet.status, 1);
  EXPECT_EQ(asSujet.out, "");
  EXPECT_EQ(asSujet.err, pronom1 + " : ce fichier ressemble à un fichier d'exo-pronom : « exo-fichiers montrer pronom " +
                             pronom1 + " »\n");
  // The first file is a good one of exo-pronom, but its text must not appear either: what is shown
  // is held back until every file has been recognised. The output can then be sent to a file
  // without ending up half written.
  const ToolRun asPronom = runTool({"montrer", "pronom", pronom1, sujet2});
  EXPECT_EQ(asPronom.status, 1);
  EXPECT_EQ(asPronom.out, "");
  EXPECT_EQ(asPronom.err, sujet2 + " : ce fichier ressemble à un fichier d'exo-sujet : « exo-fichiers montrer sujet " +
                              sujet2 + " »\n");

  // A file that reads without a fault both ways is shown as the program
  // named; when only the other reading has every pronoun or frame at its
  // subject's own place, a note says so first.
  ClassFolder folder;
  const fs::path file = folder.path / "TU.EXO";
  // The words are a 0, b 1, c 2 and d 3. The subject "c" has its pronoun at the start of the
  // sentence and not at its own place, which gives "Tu a b d" and makes the file look more like
  // one of the other program.
  ASSERT_EQ(runTool({"ecrire", "pronom", "-", file.string()},
                    "phrase : a b c d\n  sujet : c\n    pronom : tu\n    place : au début\n")
                .status,
            0);
  // The status stays 0 and the exercise is shown in full: the note is a hint on the standard
  // error, as both readings are possible and the teacher named this one.
  const ToolRun odd = runTool({"montrer", "pronom", file.string()});
  EXPECT_EQ(odd.status, 0);
  EXPECT_EQ(odd.err, file.string() + " : attention : ce fichier pourrait être un fichier d'exo-sujet (« exo-fichiers "
                                     "montrer sujet " + file.string() + " »)\n");
  EXPECT_NE(odd.out.find("  sujet : c\n    pronom : tu\n    place : au début\n    # → Tu a b d .\n"), std::string::npos)
      << odd.out;
  // Read the other way, the same file gives no note: the frame then falls at the subject's own
  // place, the usual case, so nothing suggests exo-pronom.
  const ToolRun framed = runTool({"montrer", "sujet", file.string()});
  EXPECT_EQ(framed.status, 0);
  EXPECT_EQ(framed.err, "");
}

TEST(ToolFiles, OnlyRegularFilesAreReadAndNeverPastABound) {
  ClassFolder folder;
  const fs::path pipe = folder.path / "tube";
  // Nobody writes into this pipe, so merely opening it for reading would wait without end. The
  // kind of the file must be looked at before it is opened; if not, the test hangs instead of
  // failing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path big = folder.path / "gros.txt";
  // One byte more than the largest input accepted, the smallest size that must be refused.
  std::ofstream(big) << std::string(tool::kMaxInputSize + 1, 'a');
  const fs::path link = folder.path / "LIEN.EXO";
  fs::create_symlink(defaultFile(ProgramKind::Objet, 0), link);
  const std::string tooBig = " : plus de 1 Mo : aucun texte d'exercices ni fichier des programmes n'est si grand\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The same refusals go through several commands because each one reads its files on its own
  // account: a text for verifier and ecrire, a binary file for montrer, resultats and travail. The
  // messages are compared whole, so a second complaint about the content would fail the case.
  const Case cases[] = {
      // A device or a named pipe is not read at all: nothing grows, nothing waits.
      {{"verifier", "objet", "/dev/zero"}, "/dev/zero : c'est un périphérique, pas un fichier\n"},
      {{"montrer", "objet", "/dev/zero"}, "/dev/zero : c'est un périphérique, pas un fichier\n"},
      {{"verifier", "objet", pipe.string()}, pipe.string() + " : c'est un tube nommé, pas un fichier\n"},
      {{"montrer", "objet", pipe.string()}, pipe.string() + " : c'est un tube nommé, pas un fichier\n"},
      {{"resultats", pipe.string()}, pipe.string() + " : c'est un tube nommé, pas un fichier\n"},
      {{"travail", "/dev/zero"}, "/dev/zero : c'est un périphérique, pas un fichier\n"},
      {{"ecrire", "objet", pipe.string(), (folder.path / "A.EXO").string()},
       pipe.string() + " : c'est un tube nommé, pas un fichier\n"},
      {{"verifier", "objet", big.string()}, big.string() + tooBig},
      {{"montrer", "objet", big.string()}, big.string() + tooBig},
      {{"verifier", "objet", folder.path.string()}, folder.path.string() + " : c'est un dossier, pas un fichier\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // The ecrire case above named this target while its text was a pipe: the refusal must come
  // before any file is made.
  EXPECT_FALSE(fs::exists(folder.path / "A.EXO"));
  // The standard input, read to its end, stops at the same bound.
  const ToolRun input = runTool({"verifier", "objet", "-"}, std::string(tool::kMaxInputSize + 1, 'a'));
  EXPECT_EQ(input.status, 1);
  EXPECT_EQ(input.err, "(entrée)" + tooBig);
  // A symbolic link leads to its file.
  EXPECT_EQ(runTool({"montrer", "objet", link.string()}).status, 0);
}

TEST(ToolMessages, ControlCharactersOfTheInputsReachTheTerminalEscaped) {
  ClassFolder folder;
  // A line of a text: an escape sequence, a C1 control (U+009B, the one-byte
  // CSI) and a tab.
  const ToolRun text = runTool({"verifier", "pronom", "-"},
                               "phrase : il dort\n  sujet : le \x1b[2Jchat\n  \xC2\x9Bsujet\t: il\n");
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err,
            "(entrée):2: « le \\x1b[2Jchat » n'est pas dans la phrase « il dort »\n"
            "(entrée):3: mot-clé inconnu « \\xc2\\x9bsujet » pour exo-pronom (attendus : phrase, sujet, pronom, place)\n");
  // A file's name.
  const std::string absent = (folder.path / "A\x1b]0;titre\x07.EXO").string();
  const std::string shown = (folder.path / "A\\x1b]0;titre\\x07.EXO").string();
  EXPECT_EQ(runTool({"montrer", "objet", absent}).err, shown + " : fichier introuvable\n");
  // A sentence of an exercise file, on the output and in the messages.
  std::vector<uint8_t> bytes = fileBytes(defaultFile(ProgramKind::Objet, 0));
  // The second sentence gets a new text, so its old answer key is cleared first: its word numbers
  // belong to the former sentence and would add faults of their own to the output.
  uint8_t* second = bytes.data() + objet::kLayout.recordSize;
  objet::kLayout.clearAnswerKey(second);
  setFieldText(second, kTextSize, "il \x1b[2Jdort");
  const fs::path file = folder.path / "CTRL.EXO";
  writeBytes(file, bytes);
  const ToolRun shownFile = runTool({"montrer", "objet", file.string()});
  EXPECT_EQ(shownFile.status, 1);
  EXPECT_NE(shownFile.out.find("phrase 2 : il \\x1b[2Jdort\n"), std::string::npos) << shownFile.out;
  // 27 is the decimal value of the escape character 0x1B. The sentence is shown escaped and
  // reported as a fault as well, so the status is 1.
  EXPECT_NE(shownFile.err.find(file.string() + " : phrase 2 : la phrase contient un caractère de contrôle (code 27)\n"),
            std::string::npos)
      << shownFile.err;
  // A first name of a results file.
  std::vector<uint8_t> results(kResultsFileSize, 0);
  // The table is built by its own constructor, not from zeros, because 0 in an exercise slot is a
  // real value: it means exercise 1. Only then are the rows copied to the head of the file, whose
  // remaining bytes stay zero.
  ResultsTable table;
  // The last byte, 0x7F, is a control character in ASCII but the house sign "⌂" in code page 437.
  // It is therefore shown as that sign, while the escape character before it is written as an
  // escape.
  setFieldText(table.rows[0].firstName, kFirstNameSize, "Z\x1b[5mo\x7f");
  table.rows[0].slotExercise[0] = 0;
  std::memcpy(results.data(), table.rows.data(), sizeof table.rows);
  const fs::path res = folder.path / "Z.res";
  writeBytes(res, results);
  EXPECT_NE(runTool({"resultats", res.string()}).out.find("Z\\x1b[5mo⌂"), std::string::npos);
  EXPECT_EQ(runTool({"resultats", res.string(), "--csv"}).out, "\xEF\xBB\xBFprénom;exercice;fini;erreurs\nZ\\x1b[5mo⌂;1;non;0\n");
  // A check on the raw streams, whatever the wording of the messages: no escape character may be
  // left anywhere in the output or the errors.
  for (const ToolRun& run : {text, shownFile}) {
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  }
}

// ----- Writing ------------------------------------------------------------------------------

fs::perms permissionsOf(const fs::path& path) { return fs::status(path).permissions(); }

// Each pair has a first name that could be written and a second that makes the pair unacceptable.
// The existing file must keep its three bytes every time, so all the targets have to be examined
// before the first is replaced.
TEST(ToolWriting, EcrireWritesEveryFileOrNone) {
  ClassFolder folder;
  const fs::path source = folder.path / "deux.txt";
  std::ofstream(source) << "exercice 1\nphrase : il dort\nexercice 2\nphrase : elle lit\n";
  const fs::path un = folder.path / "UN.EXO", deux = folder.path / "DEUX.EXO";
  writeBytes(un, {'a', 'b', 'c'});
  // A folder that bears the name of an exercise file. Replacing a file by renaming another over it
  // would fail here late, after the first target had been replaced.
  fs::create_directory(deux);
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  struct Case {
    fs::path first, second;
    std::string err;
  };
  // The same file is named twice in two ways, by an equal path and by one that goes through ".",
  // so comparing the strings is not enough. "un.exo" does not exist on the disk and is refused all
  // the same, because the programs would find UN.EXO under that name.
  const Case cases[] = {
      {un, deux, deux.string() + " : c'est un dossier : il n'est pas remplacé par un fichier\n"},
      {un, un, un.string() + " et " + un.string() + " : c'est le même fichier, nommé deux fois : il faut un fichier par "
                                                    "exercice\n"},
      {un, folder.path / "." / "UN.EXO",
       un.string() + " et " + (folder.path / "." / "UN.EXO").string() +
           " : c'est le même fichier, nommé deux fois : il faut un fichier par exercice\n"},
      {un, folder.path / "un.exo",
       un.string() + " et " + (folder.path / "un.exo").string() +
           " : les programmes ne distinguent pas les majuscules des minuscules d'un nom : ce serait pour eux le même "
           "fichier\n"},
      {un, folder.path / "absent" / "TROIS.EXO",
       (folder.path / "absent" / "TROIS.EXO").string() + " : écriture impossible (le dossier " +
           (folder.path / "absent").string() + " n'existe pas)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second.string());
    const ToolRun run = runTool({"ecrire", "objet", source.string(), c.first.string(), c.second.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err + "Rien n'a été écrit.\n");
    EXPECT_EQ(fileBytes(un), abc);
    // The three entries are the source, UN.EXO and the folder DEUX.EXO, none more after any of the
    // cases.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 3);  // no temporary left
  }

  // A read-only file is refused, as the programs refuse it, and stays
  // read-only; one that may be written keeps its permissions.
  std::ofstream(source) << "phrase : il dort\n";
  // Replacing a file needs rights on its folder, not on the file, so the system itself would allow
  // the replacement. The refusal has to come from a check by the tool.
  fs::permissions(un, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  const ToolRun readOnly = runTool({"ecrire", "objet", source.string(), un.string()});
  EXPECT_EQ(readOnly.status, 1);
  EXPECT_EQ(readOnly.err, un.string() + " : fichier en lecture seule : il n'est pas remplacé (les programmes ne "
                                        "l'écrivent pas non plus)\nRien n'a été écrit.\n");
  EXPECT_EQ(fileBytes(un), abc);
  EXPECT_EQ(permissionsOf(un), fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(un, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_EQ(runTool({"ecrire", "objet", source.string(), un.string()}).status, 0);
  // The text has one sentence, yet the file has the full 676 bytes: the missing sentences are
  // written as empty ones, since the programs expect files of a fixed size.
  EXPECT_EQ(fileBytes(un).size(), 676u);
  EXPECT_EQ(permissionsOf(un), fs::perms::owner_read | fs::perms::owner_write);
  // A symbolic link stands for its file, which is written; the link stays.
  const fs::path link = folder.path / "LIEN.EXO";
  // The target of the link is relative, so it is resolved from the folder of the link and not from
  // the one where the test runs.
  fs::create_symlink("UN.EXO", link);
  std::ofstream(source) << "phrase : elle lit\n";
  ASSERT_EQ(runTool({"ecrire", "objet", source.string(), link.string()}).status, 0);
  // Renaming a new file over the name given would have replaced the link and left UN.EXO with its
  // old sentence. This line and the next one together exclude that.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fieldText(fileBytes(un).data(), kTextSize), "elle lit");
  // The link and its file, named together, are one file.
  std::ofstream(source) << "exercice 1\nphrase : il dort\nexercice 2\nphrase : elle lit\n";
  const ToolRun both = runTool({"ecrire", "objet", source.string(), link.string(), un.string()});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("c'est le même fichier, nommé deux fois"), std::string::npos) << both.err;
}

// The programs find a file whatever the letter case of its name ("UN.EXO"
// loads and saves un.exo): ecrire and defauts write that file too, and say so.
TEST(ToolWriting, ANameThatMatchesAFileIgnoringLetterCaseWritesThatFile) {
  ClassFolder folder;
  const fs::path source = folder.path / "un.txt";
  std::ofstream(source) << "phrase : il dort\n";
  const fs::path lower = folder.path / "un.exo", upper = folder.path / "UN.EXO";
  // The folder has only the name in small letters at this point, and the test needs a file system
  // that tells the two names apart, since it later keeps both side by side.
  writeBytes(lower, {'a', 'b', 'c'});
  const ToolRun run = runTool({"ecrire", "objet", source.string(), upper.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The message goes to the standard output and not to the errors: the write succeeded, but into a
  // file whose name is not the one typed, which the teacher has to know.
  EXPECT_EQ(run.out, upper.string() + " : écrit dans le fichier existant " + lower.string() +
                         ", que les programmes prennent pour ce nom (ils ne distinguent pas les majuscules des "
                         "minuscules)\n");
  EXPECT_EQ(fieldText(fileBytes(lower).data(), kTextSize), "il dort");
  EXPECT_FALSE(fs::exists(upper));
  // The name as given, one file of each: the exact name wins, as in the programs.
  writeBytes(upper, {'x'});
  std::ofstream(source) << "phrase : elle lit\n";
  const ToolRun exact = runTool({"ecrire", "objet", source.string(), upper.string()});
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(exact.out, "");
  EXPECT_EQ(fieldText(fileBytes(upper).data(), kTextSize), "elle lit");
  EXPECT_EQ(fieldText(fileBytes(lower).data(), kTextSize), "il dort");
  // Back to a single file, un.exo, so that neither of the two names given next exists as typed and
  // both lead to it.
  fs::remove(upper);
  // Two names of that file: refused, nothing written.
  std::ofstream(source) << "exercice 1\nphrase : il dort\nexercice 2\nphrase : elle lit\n";
  const ToolRun twice = runTool({"ecrire", "objet", source.string(), upper.string(), (folder.path / "Un.Exo").string()});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, upper.string() + " et " + (folder.path / "Un.Exo").string() +
                           " : les programmes ne distinguent pas les majuscules des minuscules d'un nom : ce serait pour "
                           "eux le même fichier\nRien n'a été écrit.\n");
  // A read-only file of that name is refused, as the programs refuse it.
  fs::permissions(lower, fs::perms::owner_read, fs::perm_options::replace);
  std::ofstream(source) << "phrase : elle lit\n";
  const ToolRun readOnly = runTool({"ecrire", "objet", source.string(), upper.string()});
  EXPECT_EQ(readOnly.status, 1);
  // The name in the message is that of the file found on the disk, not the one typed, because that
  // is the file whose permissions stand in the way.
  EXPECT_EQ(readOnly.err, lower.string() + " : fichier en lecture seule : il n'est pas remplacé (les programmes ne "
                                           "l'écrivent pas non plus)\nRien n'a été écrit.\n");
  EXPECT_FALSE(fs::exists(upper));

  // defauts: a default file kept under another letter case is the one written.
  const fs::path defaults = folder.path / "defauts";
  fs::create_directory(defaults);
  // The second default file is already there in small letters with other bytes. defauts has to
  // fill it and create the other three, which makes the four entries counted at the end, with no
  // ZABCOB2.EXO beside it.
  writeBytes(defaults / "zabcob2.exo", {'v', 'i', 'e', 'u', 'x'});
  const ToolRun build = runTool({"defauts", "objet", (kSources / "objet.txt").string(), defaults.string()});
  EXPECT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.out, (defaults / "ZABCOB2.EXO").string() + " : écrit dans le fichier existant " +
                           (defaults / "zabcob2.exo").string() +
                           ", que les programmes prennent pour ce nom (ils ne distinguent pas les majuscules des "
                           "minuscules)\n");
  EXPECT_EQ(fileBytes(defaults / "zabcob2.exo"), fileBytes(defaultFile(ProgramKind::Objet, 1)));
  EXPECT_FALSE(fs::exists(defaults / "ZABCOB2.EXO"));
  EXPECT_EQ(std::distance(fs::directory_iterator(defaults), fs::directory_iterator()), 4);
}

TEST(ToolWriting, AWriteThatFailsLeavesNoTemporaryFile) {
  // Under a limit on the size of files smaller than an exercise file, as
  // exo-fichiers runs (SIGXFSZ ignored): the failure is told, the target
  // stays as it was and the temporary file is gone.
  ClassFolder folder;
  const fs::path source = folder.path / "deux.txt";
  std::ofstream(source) << "exercice 1\nphrase : il dort\nexercice 2\nphrase : elle lit\n";
  const fs::path un = folder.path / "UN.EXO";
  writeBytes(un, {'a', 'b', 'c'});
  // A child process takes the limit, because a lowered hard limit cannot be raised again by an
  // ordinary process and would hold for all the tests that follow.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process at the first write beyond the limit. Ignored, it
    // lets the write fail with an error instead, which is the path the tool has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // An exercise file of exo-objet has 676 bytes, so 600 lets the writing begin and then fail
    // part of the way, with a temporary file already made.
    const rlimit limit{600, 600};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    std::istringstream in;
    const int status = tool::runTool({"ecrire", "objet", source.string(), un.string(), (folder.path / "DEUX.EXO").string()},
                                     out, err, in);
    // The child cannot report through the test framework of its parent, so it compares the message
    // itself and passes the verdict as its exit status. It leaves through _exit(), which skips the
    // exit handlers and the output buffers copied from the parent.
    const bool said = err.str() == un.string() + " : écriture impossible (la taille des fichiers est limitée)\nRien n'a été écrit.\n";
    ::_exit(status == 1 && said ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(fileBytes(un), std::vector<uint8_t>({'a', 'b', 'c'}));
  // The source and UN.EXO. The count is taken by the parent after the child has ended, so a
  // temporary file left behind would still be there.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);
}

TEST(ToolWriting, TheOtherWritingCommandsRefuseAReadOnlyFileAndCompleterNeverReplacesOne) {
  ClassFolder folder;
  // defauts: one read-only default file, and none is written.
  const fs::path defaults = folder.path / "defauts";
  fs::create_directory(defaults);
  // The third of the four files, so the first two would already be written if the permissions were
  // looked at one file at a time.
  writeBytes(defaults / "ZABCOB3.EXO", {'v', 'i', 'e', 'u', 'x'});
  fs::permissions(defaults / "ZABCOB3.EXO", fs::perms::owner_read, fs::perm_options::replace);
  const ToolRun build = runTool({"defauts", "objet", (kSources / "objet.txt").string(), defaults.string()});
  EXPECT_EQ(build.status, 1);
  EXPECT_EQ(build.err, (defaults / "ZABCOB3.EXO").string() + " : fichier en lecture seule : il n'est pas remplacé (les "
                                                             "programmes ne l'écrivent pas non plus)\nRien n'a été écrit.\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(defaults), fs::directory_iterator()), 1);

  // bilan --html: a read-only page stays as it is, and nothing is reported.
  const fs::path classe = folder.path / "classe";
  fs::create_directories(classe / "objet");
  const fs::path page = folder.path / "bilan.html";
  writeBytes(page, {'<', 'p', '>'});
  fs::permissions(page, fs::perms::owner_read, fs::perm_options::replace);
  // The option --remplacer allows an existing page to be replaced, but does not lift the
  // protection of a read-only one. The output must be empty too, so the page is examined before
  // the report is printed.
  const ToolRun bilan = runTool({"bilan", classe.string(), "--html", page.string(), "--remplacer"});
  EXPECT_EQ(bilan.status, 1);
  EXPECT_EQ(bilan.out, "");
  EXPECT_EQ(bilan.err, page.string() + " : fichier en lecture seule : il n'est pas remplacé (les programmes ne "
                                       "l'écrivent pas non plus)\n");
  EXPECT_EQ(fileBytes(page), std::vector<uint8_t>({'<', 'p', '>'}));

  // completer writes only new files: a name taken, even by a link that leads
  // nowhere, is never replaced.
  const fs::path taken = classe / "ZABCOB1.EXO", dangling = classe / "ZABCOB2.EXO";
  writeBytes(taken, {'m', 'i', 'e', 'n'});
  // A link to a name that does not exist. A check that follows links would find nothing there and
  // take the name as free; the file would then be made at the end of the link.
  fs::create_symlink("nulle-part", dangling);
  std::string why;
  EXPECT_EQ(tool::writeNewFile({taken, {'x'}}, why), tool::NewFile::Exists);
  EXPECT_EQ(tool::writeNewFile({dangling, {'x'}}, why), tool::NewFile::Exists);
  EXPECT_EQ(fileBytes(taken), std::vector<uint8_t>({'m', 'i', 'e', 'n'}));
  EXPECT_EQ(fs::read_symlink(dangling), "nulle-part");
  // The third value is the permissions of the new file: 0640 is reading and writing for the owner
  // and reading for the group, as the next line checks.
  EXPECT_EQ(tool::writeNewFile({classe / "NEUF.EXO", {'x'}, 0640}, why), tool::NewFile::Written);
  EXPECT_EQ(permissionsOf(classe / "NEUF.EXO"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Two of the names are taken, and this is no error: completer passes over them without listing
  // them, and adds what is missing. ZABCOB3.EXO, checked last, shows that the files after them are
  // still copied.
  const ToolRun seeded = runTool({"completer", kDefaults.string(), classe.string()});
  EXPECT_EQ(seeded.status, 0);
  EXPECT_EQ(seeded.out.find("ZABCOB1.EXO"), std::string::npos);
  EXPECT_EQ(seeded.out.find("ZABCOB2.EXO"), std::string::npos);
  EXPECT_EQ(fileBytes(taken), std::vector<uint8_t>({'m', 'i', 'e', 'n'}));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(fileBytes(classe / "ZABCOB3.EXO"), fileBytes(defaultFile(ProgramKind::Objet, 2)));
}

// Counts are written as French writes them: the singular below two.
TEST(ToolCommandLine, CountsTakeTheSingularBelowTwo) {
  const std::string one = "exercice 1\nphrase 1 : il dort\n";
  // The names are relative, but no file appears where the test runs: the numbers of exercises and
  // of files are compared before anything is written.
  const ToolRun written = runTool({"ecrire", "pronom", "-", "A.EXO", "B.EXO"}, one);
  EXPECT_EQ(written.status, 1);
  EXPECT_EQ(written.err, "(entrée) : 1 exercice pour 2 fichiers : il faut un fichier par exercice\n");
  // Two exercises of one sentence each, so the plural and the singular are needed in the same run:
  // "2 exercices" in the first message, "qu'une phrase" in the others.
  const ToolRun defaults = runTool({"defauts", "pronom", "-", "."}, one + "exercice 2\n" + "phrase 1 : il dort\n");
  EXPECT_NE(defaults.err.find("(entrée) : 2 exercices ; les fichiers par défaut en ont 4\n"), std::string::npos)
      << defaults.err;
  EXPECT_NE(defaults.err.find(": l'exercice n'a qu'une phrase ; il en faut 4\n"), std::string::npos) << defaults.err;
}

TEST(ToolCommandLine, HelpUsageAndUnknownNames) {
  const ToolRun help = runTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("exo-fichiers montrer PROGRAMME FICHIER.EXO"), std::string::npos);
  // Every line fits a terminal of 80 columns (characters, not bytes).
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // In UTF-8 every byte after the first of a character has the form 10xxxxxx. Counting the bytes
    // that do not gives the characters: "é" is C3 A9 and counts as one.
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(columns, 80) << line;
  }
  const ToolRun version = runTool({"--version"});
  EXPECT_EQ(version.status, 0);
  // A search backwards from position 0 can match at the very start alone, so this asks whether the
  // output begins with these words, without looking for them further on.
  EXPECT_EQ(version.out.rfind("exo-fichiers (exo-grammaire) ", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("GNU GPL version 3 ou ultérieure"), std::string::npos) << version.out;
  // Status 2 is for a command line that cannot be understood, against 1 for a fault in a text or a
  // file, so a script can tell the two apart.
  EXPECT_EQ(runTool({}).status, 2);
  EXPECT_EQ(runTool({"effacer", "objet"}).status, 2);
  const ToolRun unknown = runTool({"montrer", "verbe", "A.EXO"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("programme inconnu « verbe »"), std::string::npos);
  EXPECT_EQ(runTool({"resultats", "A.res", "--tableur"}).status, 2);
  // Accented command names and every program's names are accepted.
  EXPECT_EQ(runTool({"vérifier", "exo-pronom2", "-"}, "phrase : il dort\n").status, 0);
}

TEST(ToolCommandLine, AnIncompleteCommandLineSaysWhichArgumentIsMissing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string program = "PROGRAMME (le programme : objet, phrase, pronom ou sujet)";
  const std::string text = "TEXTE (le fichier du texte, ou « - » pour l'entrée standard)";
  // Each message has two parts: the argument that is missing or too many, and the usage line of
  // that command. Without a command there is no usage line to give, so the first message lists the
  // commands. Naming a file where the program should stand gets its own explanation, as in
  // "montrer ZABCOB1.EXO".
  const Case cases[] = {
      {{}, "exo-fichiers : il manque la commande : montrer, verifier, ecrire, defauts, resultats, bilan, archiver, "
           "extraire, travail, completer, secours ou remettre ; « exo-fichiers --help » affiche le mode d'emploi\n"},
      {{"montrer"}, "exo-fichiers montrer : il manque " + program +
                        "\nutilisation : exo-fichiers montrer PROGRAMME FICHIER.EXO...\n"},
      {{"montrer", "objet"}, "exo-fichiers montrer : il manque FICHIER.EXO (un fichier d'exercice au moins)\n"
                             "utilisation : exo-fichiers montrer PROGRAMME FICHIER.EXO...\n"},
      {{"montrer", "ZABCOB1.EXO"},
       "exo-fichiers montrer : programme inconnu « ZABCOB1.EXO » : le premier argument est le programme : objet, "
       "phrase, pronom ou sujet\nutilisation : exo-fichiers montrer PROGRAMME FICHIER.EXO...\n"},
      {{"verifier", "objet"},
       "exo-fichiers verifier : il manque " + text + "\nutilisation : exo-fichiers verifier PROGRAMME TEXTE\n"},
      {{"verifier", "objet", "a.txt", "b.txt"},
       "exo-fichiers verifier : « b.txt » est de trop\nutilisation : exo-fichiers verifier PROGRAMME TEXTE\n"},
      {{"ecrire", "sujet", "-"},
       "exo-fichiers ecrire : il manque FICHIER.EXO (un fichier à écrire par exercice du texte)\n"
       "utilisation : exo-fichiers ecrire PROGRAMME TEXTE FICHIER.EXO...\n"},
      {{"defauts", "phrase", "phrase.txt"},
       "exo-fichiers defauts : il manque DOSSIER (le dossier où écrire les quatre fichiers par défaut)\n"
       "utilisation : exo-fichiers defauts PROGRAMME TEXTE DOSSIER\n"},
      {{"resultats"}, "exo-fichiers resultats : il manque FICHIER.res (le fichier de résultats)\n"
                      "utilisation : exo-fichiers resultats FICHIER.res [--csv]\n"},
      {{"resultats", "A.res", "--tableur"}, "exo-fichiers resultats : option inconnue « --tableur » : --csv\n"
                                            "utilisation : exo-fichiers resultats FICHIER.res [--csv]\n"},
      {{"bilan", "--csv"}, "exo-fichiers bilan : il manque DOSSIER (le dossier de la classe)\n"
                           "utilisation : exo-fichiers bilan DOSSIER [--csv] [--html FICHIER [--titre TITRE] [--remplacer]]\n"},
      {{"bilan", "classe", "--html"}, "exo-fichiers bilan : il manque FICHIER après --html (la page à écrire)\n"
                                      "utilisation : exo-fichiers bilan DOSSIER [--csv] [--html FICHIER [--titre TITRE] [--remplacer]]\n"},
      {{"travail"}, "exo-fichiers travail : il manque FICHIER.trv (le fichier de travail d'un élève)\n"
                    "utilisation : exo-fichiers travail FICHIER.trv\n"},
      {{"completer", "defauts"}, "exo-fichiers completer : il manque CLASSE (le dossier de la classe)\n"
                                 "utilisation : exo-fichiers completer DEFAUTS CLASSE\n"},
  };
  for (const Case& c : cases) {
    // The first case has no argument at all, and back() on an empty vector is undefined, hence the
    // test for it.
    SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// ----- Results and work files ---------------------------------------------------------------

std::vector<uint8_t> resultsFile() {
  // Two pupils chosen for the reports: one with two exercises and an accented name, the other with
  // the separator of the CSV format inside the name.
  ResultsTable table;
  StudentRow& lea = table.rows[0];
  // 0x82 is "é" in code page 437. The literal is cut in two because a hexadecimal escape takes
  // every hexadecimal digit that follows, and "a" is one of them.
  setFieldText(lea.firstName, kFirstNameSize, "L\x82" "a");
  lea.slotExercise[0] = 0;
  lea.slotFinished[0] = 1;
  // Exercises are stored from 0, so 2 is shown as exercise 3. Its slot is not marked as finished,
  // which gives the "non" with 12 errors in the reports.
  lea.slotExercise[1] = 2;
  lea.setErrors(1, 12);
  StudentRow& jean = table.rows[1];
  setFieldText(jean.firstName, kFirstNameSize, "Jean; Paul");
  jean.slotExercise[0] = 1;
  jean.slotFinished[0] = 1;
  jean.setErrors(0, 3);
  std::vector<uint8_t> bytes(kResultsFileSize, 0);
  // The rows take the head of the file; the bytes after them stay zero, so that the file has the
  // exact size that resultats asks for.
  std::memcpy(bytes.data(), table.rows.data(), sizeof table.rows);
  return bytes;
}

TEST(ToolReports, ResultsAsATableAndAsCsv) {
  const std::vector<uint8_t> bytes = resultsFile();
  // The table gives a pupil's name on the first line only, while the CSV below repeats it, since
  // each of its lines must stand on its own when sorted. The name with a semicolon is put in
  // quotes there, or it would be read as two columns.
  EXPECT_EQ(tool::resultsTable(bytes),
            "Élève               Exercice   Fini   Erreurs\n"
            "----------------    --------   ----   -------\n"
            "Léa                        1   oui          0\n"
            "                           3   non         12\n"
            "Jean; Paul                 2   oui          3\n");
  EXPECT_EQ(tool::resultsCsv(bytes),
            "\xEF\xBB\xBFprénom;exercice;fini;erreurs\n"
            "Léa;1;oui;0\n"
            "Léa;3;non;12\n"
            "\"Jean; Paul\";2;oui;3\n");
  // A table with no pupil, built by its constructor because a row of zeros would not be the same
  // thing: 0 is the number of the first exercise.
  ResultsTable empty;
  std::vector<uint8_t> none(kResultsFileSize, 0);
  std::memcpy(none.data(), empty.rows.data(), sizeof empty.rows);
  EXPECT_EQ(tool::resultsTable(none), "Aucun résultat.\n");
  EXPECT_EQ(tool::resultsCsv(none), "\xEF\xBB\xBFprénom;exercice;fini;erreurs\n");
}

TEST(ToolReports, AWorkFileListsTheKeysByName) {
  WorkLog log;
  // An arrow or a function key takes two bytes, a 0 and then its code; the other keys take one.
  // These 18 bytes are therefore 12 keys, the number in the heading expected.
  const std::vector<uint8_t> codes = {0, key::kRight, 0, key::kRight, 0, key::kRight, key::kEnter, 'o', 0x82,
                                      key::kAbort, 0, key::kF1, 0, key::kUp, 0, key::kLeft, ' ', key::kEnter};
  std::copy(codes.begin(), codes.end(), log.bytes.begin());
  // The number before a key is its rank among the keys, not its byte. Equal keys in a row share a
  // line, so the three arrows take ranks 1 to 3 and Enter has rank 4. Ctrl+T does not end the
  // list: the keys recorded after it still follow.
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
  // A log with no room left: 1999 letters and the abort key in the last of its 2000 bytes. The
  // listing must stop at the end of the array, with no empty entry to mark it, and its heading
  // says why the pupil's turn ended.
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
