// The data files, written into a fresh class folder per test: raw bytes in
// and out, short and long files, letter case, file names, failures and their
// message boxes, and the folder listing of the file selector.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/files.h"
#include "core/keys.h"
#include "core/program.h"
#include "engines/objet/objet.h"
#include "platform/headless/headless.h"

namespace exo {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// The multiplier 7 is odd, so the 256 byte values all occur before the sequence repeats: seed 3
// gives 3, 10, 17 and so on, modulo 256. Two patterns with different seeds differ at every
// position, so one wrong byte or a boundary off by one shows in a comparison.
Bytes pattern(std::size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// The members are built in the order of their declaration: the folder, the platform, then the
// program that takes both. Keep that order, since the program's constructor needs the other two
// ready.
struct FilesTest : ::testing::Test {
  FilesTest() : folder(freshFolder()), program(platform, objet::makeEngine, settingsFor(folder)) {}
  ~FilesTest() override {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor. The
    // owner's rights come back first, because a folder without them could not be emptied.
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
  }

  static fs::path freshFolder() {
    // Process id, test name and counter together keep parallel runs and repeated calls apart. A
    // folder left by an earlier process with the same id is removed before the new one is made.
    static std::atomic<int> counter{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path path = fs::temp_directory_path() /
                    ("exo-files-" + std::to_string(::getpid()) + "-" + test->name() + "-" + std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }
  static Settings settingsFor(const fs::path& folder) {
    Settings settings;
    settings.folder = folder;
    return settings;
  }

  // diskName is the name as the disk has it, in UTF-8, and may lead into a subfolder that exists
  // already. A file already there is truncated, unlike with the program's own saves, which keep a
  // longer file's tail.
  void write(const std::string& diskName, const Bytes& bytes) {
    std::ofstream out(folder / diskName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as empty, so tests that must tell missing from empty check
  // the size or the entries too.
  Bytes read(const std::string& diskName) const {
    std::ifstream in(folder / diskName, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Folders and links count as entries, but subfolders are not entered. The directory gives its
  // entries in no fixed order, hence the sort; it goes by bytes, so capitals come before small
  // letters.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  Bytes exercise(int e) const {
    const uint8_t* p = program.data.book.exercise(e);
    return Bytes(p, p + 676);
  }
  // Nothing checks the length: bytes must hold at most 676, or the copy runs into the next
  // exercise.
  void setExercise(int e, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), program.data.book.exercise(e)); }

  // The next key closes message box code, which must be on the screen then,
  // shown with the teacher's input mode.
  void expectMessageBox(int code) {
    // Code 4 is the box of a failed load; any other code is looked for with the text of the save
    // and deletion errors.
    const std::string first = code == 4 ? "Lecture Fichier" : "Erreur sur";
    // This only queues the check and the key, so it must be called before the operation that
    // fails. The check runs later, when the program comes to read its input, which is why first
    // and code are captured by value.
    platform.check([this, first, code] {
      EXPECT_NE(platform.row(14).find(first), std::string::npos) << "message box " << code << " expected";
      EXPECT_EQ(program.state().inputMode, InputMode::kTeacher);
    });
    platform.key(key::kEnter);
  }
  // Called after the operation: an Enter still in the queue means that an expected box never asked
  // for its key.
  void expectAllKeysUsed() { EXPECT_EQ(platform.keysLeft(), 0u) << "a message box was expected"; }

  fs::path folder;
  HeadlessPlatform platform;
  Program program;
};

// The three kinds of file, each with its block and size.
struct Kind {
  const char* name;
  std::size_t size;
  bool (*save)(Program&, std::string_view);
  bool (*load)(Program&, std::string_view);
  uint8_t* (*block)(Program&);
};
// Captureless lambdas turn into plain function pointers, which lets the exercise functions, bound
// here to slot 2, share a table with the two kinds that have no slot. 264 is 8 rows of 33 bytes.
const Kind kKinds[] = {
    {"exercise", 676, [](Program& p, std::string_view n) { return saveExercise(p, n, 2); },
     [](Program& p, std::string_view n) { return loadExercise(p, n, 2); },
     [](Program& p) { return p.data.book.exercise(2); }},
    {"results", 264, saveResults, loadResults,
     [](Program& p) { return reinterpret_cast<uint8_t*>(p.data.results.rows.data()); }},
    {"work", 2000, saveWork, loadWork, [](Program& p) { return p.data.log.bytes.data(); }},
};

TEST_F(FilesTest, EveryByteGoesOutAndComesBackUntranslated) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Bytes block = pattern(kind.size, 3);
    // The bytes that text handling would change or stop at: carriage return and line feed, a line
    // feed alone, 0x1A (the DOS end of text), zero, and 0xFF, which a signed char confuses with
    // EOF.
    block[0] = 0x0D, block[1] = 0x0A, block[2] = 0x1A, block[3] = 0x0A, block[4] = 0x00, block[5] = 0xFF;
    std::copy(block.begin(), block.end(), kind.block(program));
    const std::string name = std::string(kind.name) + ".bin";
    ASSERT_TRUE(kind.save(program, name));
    Bytes onDisk = read(name);
    if (kind.size == 264) {  // the results file adds 8 reserved bytes, written as zeros
      EXPECT_EQ(onDisk.size(), 272u);
      EXPECT_EQ(Bytes(onDisk.begin() + 264, onDisk.end()), Bytes(8, 0));
      onDisk.resize(264);
    }
    EXPECT_EQ(onDisk, block);
    // Overwriting the block makes sure that the comparison below sees what the load brought back,
    // not what was there for the save.
    std::fill_n(kind.block(program), kind.size, uint8_t{0x55});
    ASSERT_TRUE(kind.load(program, name));
    EXPECT_EQ(Bytes(kind.block(program), kind.block(program) + kind.size), block);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"exercise.bin", "results.bin", "work.bin"}));  // no temporary file
}

TEST_F(FilesTest, AFileFillsTheBeginningOfItsBlockAndNothingBeyond) {
  struct Case {
    std::size_t fileSize;
    std::size_t replaced;
  };
  // With 300 bytes, positions 0 to 299 come from the file and 300 to 675 keep their old values. An
  // empty file loads successfully and changes nothing; of 2000 bytes the last 1324 are ignored.
  for (const Case c : {Case{300, 300}, Case{0, 0}, Case{676, 676}, Case{2000, 676}}) {
    SCOPED_TRACE(c.fileSize);
    const Bytes before = pattern(676, 1);
    setExercise(1, before);
    const Bytes file = pattern(c.fileSize, 100);
    write("short.EXO", file);
    ASSERT_TRUE(loadExercise(program, "short.EXO", 1));
    Bytes expected = before;
    std::copy_n(file.begin(), c.replaced, expected.begin());
    EXPECT_EQ(exercise(1), expected);
  }
  EXPECT_EQ(exercise(0), Bytes(676, 0));  // the neighbouring exercises are untouched
  EXPECT_EQ(exercise(2), Bytes(676, 0));
}

TEST_F(FilesTest, ResultsFileOfAResetTableAndLoadingKeepsTheRowCount) {
  program.data.results.resetResults();
  ASSERT_TRUE(saveResults(program, "classe.res"));
  const Bytes file = read("classe.res");
  ASSERT_EQ(file.size(), 272u);
  for (int row = 0; row < 8; ++row) {
    // In a row of 33 bytes the first name takes offsets 0 to 16 and the four slot numbers 17 to
    // 20. For row 7, slot 3 this reads byte 7 x 33 + 20 = 251.
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(file[row * 33 + 17 + slot], 50) << row;
  }

  // Both values differ from what the load should leave: the slot must become the file's 3, while
  // the count, which is not in the file, must stay 5.
  program.data.results.rows[0].slotExercise[0] = 1;
  program.data.results.resultsRowCount = 5;
  Bytes other = file;
  // All 17 bytes of the name are filled, yet name() must give 16 letters and not run on into the
  // slot numbers.
  std::fill_n(other.begin(), 17, uint8_t{'Z'});  // a first name without its terminator
  other[17] = 3;
  other[264] = 0xEE;  // reserved: dropped
  write("other.res", other);
  ASSERT_TRUE(loadResults(program, "other.res"));
  EXPECT_EQ(program.data.results.resultsRowCount, 5);
  EXPECT_EQ(program.data.results.rows[0].name(), std::string(16, 'Z'));
  EXPECT_EQ(program.data.results.rows[0].slotExercise[0], 3);
  EXPECT_FALSE(program.data.results.rows[7].inUse());
}

TEST_F(FilesTest, SavingOverALongerFileKeepsItsTailAndPermissions) {
  const Bytes old = pattern(2000, 9);
  write("travail.trv", old);
  // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a save that
  // replaced the file with a fresh one would show here.
  fs::permissions(folder / "travail.trv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const Bytes block = pattern(676, 200);
  setExercise(0, block);
  ASSERT_TRUE(saveExercise(program, "travail.trv", 0));
  // The expected file is the 676 new bytes followed by bytes 676 to 1999 of the old one.
  Bytes expected = old;
  std::copy(block.begin(), block.end(), expected.begin());
  EXPECT_EQ(read("travail.trv"), expected);
  EXPECT_EQ(fs::status(folder / "travail.trv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), std::vector<std::string>{"travail.trv"});
}

TEST_F(FilesTest, NamesAreMatchedWithoutRegardToLetterCase) {
  write("zabcob1.exo", pattern(676, 7));
  ASSERT_TRUE(loadExercise(program, "ZABCOB1.EXO", 0));
  EXPECT_EQ(exercise(0), pattern(676, 7));

  // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
  // follows: without the break, the "a" would become part of \xA9.
  write("l\xC3\xA9" "a.trv", Bytes(10, 1));  // léa.trv
  // The match has to cross both the encoding and the case: 0x90 is É in CP437, while the disk has
  // é as two UTF-8 bytes. Only the first 10 bytes of the log are replaced.
  ASSERT_TRUE(loadWork(program, "L\x90" "A.TRV"));  // LÉA.TRV in CP437
  EXPECT_EQ(program.data.log.bytes[9], 1);

  write("paul.trv", Bytes(3000, 0xAB));
  ASSERT_TRUE(saveWork(program, "PAUL.TRV"));
  EXPECT_FALSE(fs::exists(folder / "PAUL.TRV"));
  const Bytes paul = read("paul.trv");
  EXPECT_EQ(paul.size(), 3000u);
  EXPECT_EQ(paul[0], 1);  // the work log as loaded from léa.trv
  // Byte 1999 is the log's own last byte, beyond the 10 loaded from léa.trv; byte 2000 is the
  // first that the save left alone in the old file.
  EXPECT_EQ(paul[1999], 0xFF);
  EXPECT_EQ(paul[2000], 0xAB);

  ASSERT_TRUE(deleteFile(program, "Paul.Trv"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"l\xC3\xA9" "a.trv", "zabcob1.exo"}));
}

// Both spellings are asked for in turn, so taking whichever entry the directory lists first would
// fail one of the two loads. The test needs a file system that tells the cases apart.
TEST_F(FilesTest, TheExactNameWinsOverOneThatDiffersInCase) {
  write("a.trv", Bytes(5, 1));
  write("A.TRV", Bytes(5, 2));
  ASSERT_TRUE(loadWork(program, "A.TRV"));
  EXPECT_EQ(program.data.log.bytes[0], 2);
  ASSERT_TRUE(loadWork(program, "a.trv"));
  EXPECT_EQ(program.data.log.bytes[0], 1);
}

TEST_F(FilesTest, AutomaticNames) {
  struct Case {
    std::string_view firstName;  // CP437
    std::string_view extension;
    std::string_view name;       // CP437
    const char* onDisk;          // UTF-8
  };
  // The first name ends at a zero byte or after 8 characters, and separators, wildcards and
  // control characters become underscores, while dots stay. "Fran\x87oise" has 9 characters in
  // CP437 and loses its last; "../../x" becomes ".._.._x", which no longer leads to another
  // folder.
  const Case cases[] = {
      {"Léa"_cp, "trv", "Léa.trv"_cp, "Léa.trv"},
      {"Jean-Christophe", "trv", "Jean-Chr.trv", "Jean-Chr.trv"},
      {"Fran\x87oise", "res", "Fran\x87ois.res", "François.res"},
      {"Marie", "res", "Marie.res", "Marie.res"},
      {"abcdefgh", "trv", "abcdefgh.trv", "abcdefgh.trv"},
      {"../../x", "trv", ".._.._x.trv", ".._.._x.trv"},
      {"a\\b*c?d\x01", "trv", "a_b_c_d_.trv", "a_b_c_d_.trv"},
      {std::string_view("ab\0cd", 5), "trv", "ab.trv", "ab.trv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk);
    EXPECT_EQ(automaticName(c.firstName, c.extension), c.name);
    ASSERT_TRUE(saveWork(program, automaticName(c.firstName, c.extension)));
    // Reading by the UTF-8 name shows that the CP437 name was converted on its way to the disk.
    EXPECT_EQ(read(c.onDisk).size(), 2000u);
  }
  EXPECT_EQ(entries().size(), std::size(cases));  // every file is in the class folder
}

TEST_F(FilesTest, AFailedLoadShowsMessageBox4AndLeavesTheBlock) {
  write("lecture.EXO", pattern(676, 1));
  // A file without write permission is refused even for loading: lecture.EXO is whole and
  // readable, and still brings message box 4.
  fs::permissions(folder / "lecture.EXO", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(folder / "dossier.EXO");
  fs::create_directory(folder / "sub");
  write("sub/inner.EXO", pattern(676, 2));
  // Besides the missing file and the folder, these are names that are not plain: with either
  // separator, empty, dots alone, a zero byte inside, or a wildcard, which is not expanded. The
  // length 6 is given because a string_view built from the bare literal would end at the zero.
  const std::string_view names[] = {"absent.EXO", "lecture.EXO", "dossier.EXO", "sub/inner.EXO", "sub\\inner.EXO",
                                    "../outside.EXO", "", ".", "..", std::string_view("x\0.EXO", 6), "*.EXO"};
  const Bytes before = pattern(676, 50);
  setExercise(3, before);
  for (const std::string_view name : names) {
    SCOPED_TRACE(std::string(name));
    // Starting from replay makes the change visible: a failed load leaves the program in live
    // mode, whereas a failed save or deletion gives back the mode it found.
    program.state().inputMode = InputMode::kReplay;
    expectMessageBox(4);
    EXPECT_FALSE(loadExercise(program, name, 3));
    expectAllKeysUsed();
    EXPECT_EQ(program.state().inputMode, InputMode::kLive);
    EXPECT_EQ(exercise(3), before);
  }
}

TEST_F(FilesTest, AFailedSaveOrDeletionIsReportedWithMessageBox1) {
  write("lecture.trv", Bytes(100, 1));
  // On POSIX systems, removing a file depends on the rights of its folder, not its own. The
  // deletion of this read-only file must be refused all the same.
  fs::permissions(folder / "lecture.trv", fs::perms::owner_read);
  fs::create_directory(folder / "dossier.trv");
  // 300 characters exceed the 255 bytes that common file systems allow in a name, so the failure
  // comes from the system and not from the form of the name.
  const std::string tooLong(300, 'x');
  struct Case {
    std::string_view name;
    bool deletion;
  };
  const Case cases[] = {
      {"lecture.trv", false}, {"lecture.trv", true}, {"dossier.trv", false}, {"dossier.trv", true},
      {tooLong, false},       {"absent.trv", true},  {"../dehors.trv", false}, {"../dehors.trv", true},
      {"a/b.trv", false},     {"", false},           {"..", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.substr(0, 20)) + (c.deletion ? " (deletion)" : ""));
    program.state().inputMode = InputMode::kReplay;
    expectMessageBox(1);
    EXPECT_FALSE(c.deletion ? deleteFile(program, c.name) : saveWork(program, c.name));
    expectAllKeysUsed();
    EXPECT_EQ(program.state().inputMode, InputMode::kReplay);  // restored
  }
  EXPECT_EQ(read("lecture.trv"), Bytes(100, 1));
  EXPECT_TRUE(fs::is_directory(folder / "dossier.trv"));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "dehors.trv"));
  // No temporary file is left by the failed saves, and no new file either.
  EXPECT_EQ(entries(), (std::vector<std::string>{"dossier.trv", "lecture.trv"}));
}

TEST_F(FilesTest, ASaveIntoAMissingFolderIsReported) {
  // The folder is changed after the program was built, so this relies on the file functions
  // reading the setting at each call.
  program.settings.folder = folder / "absent";
  // The unary plus turns each lambda into a function pointer; without it the four would have
  // different types and the list could not be deduced.
  for (auto save : {+[](Program& p) { return saveExercise(p, "A.EXO", 0); },
                    +[](Program& p) { return saveResults(p, "A.res"); },
                    +[](Program& p) { return saveWork(p, "A.trv"); },
                    +[](Program& p) { return deleteFile(p, "A.trv"); }}) {
    expectMessageBox(1);
    EXPECT_FALSE(save(program));
    expectAllKeysUsed();
  }
  EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST_F(FilesTest, DeletionRemovesTheFileOnly) {
  write("vieux.res", Bytes(272, 0));
  write("garde.res", Bytes(272, 0));
  ASSERT_TRUE(deleteFile(program, "VIEUX.RES"));
  EXPECT_EQ(entries(), std::vector<std::string>{"garde.res"});
}

TEST_F(FilesTest, DefaultExercisesLoadIntoTheirSlotsAndEachMissingOneIsShown) {
  write("zabcob2.exo", pattern(676, 2));
  write("ZABCOB4.EXO", pattern(676, 4));
  // The boxes come in the order of the file numbers, and a missing file does not stop the ones
  // after it. File n goes to slot n - 1, so slots 0 and 2 stay zero here.
  expectMessageBox(4);  // ZABCOB1.EXO
  expectMessageBox(4);  // ZABCOB3.EXO
  loadDefaultExercises(program);
  expectAllKeysUsed();
  EXPECT_EQ(exercise(0), Bytes(676, 0));
  EXPECT_EQ(exercise(1), pattern(676, 2));
  EXPECT_EQ(exercise(2), Bytes(676, 0));
  EXPECT_EQ(exercise(3), pattern(676, 4));
}

TEST_F(FilesTest, WithNoDefaultFileFourMessagesAppear) {
  for (int k = 0; k < 4; ++k) expectMessageBox(4);
  loadDefaultExercises(program);
  expectAllKeysUsed();
  for (int e = 0; e < 4; ++e) EXPECT_EQ(exercise(e), Bytes(676, 0));
}

TEST_F(FilesTest, ListingMatchesTheMaskLikeTheDirectorySearch) {
  // Three of these never appear below, even under "*": the name of 17 characters, the one with a
  // character that CP437 lacks, and the one with a control character.
  for (const char* name : {"A.EXO", "b.exo", "c.Exo", "d.res", "E.TRV", "noext", "x.exoo", "y.ex", "l\xC3\xA9" "a.trv",
                           "nom-tres-long.trv", "\xE6\x97\xA5.EXO", "ctl\x01.EXO", "z.EXO.bak"}) {
    write(name, Bytes(1, 0));
  }
  fs::create_directory(folder / "dossier.EXO");
  struct Case {
    std::string_view extension;
    std::vector<std::string> names;
  };
  // Names come back in CP437 (é is 0x82), sorted without regard to case: "dossier.EXO" stands
  // between "d.res" and "E.TRV". Folders are listed along with files.
  const std::vector<std::string> all = {"A.EXO", "b.exo", "c.Exo", "d.res", "dossier.EXO", "E.TRV", "l\x82" "a.trv",
                                        "noext", "x.exoo", "y.ex", "z.EXO.bak"};
  // The mask has three places, padded with blanks. A "?" also matches a missing character, so
  // "EX?" takes "y.ex"; "E*" takes "x.exoo", which "EXO" does not; three blanks take only a name
  // without extension. The last dot counts: "z.EXO.bak" is no EXO file.
  const Case cases[] = {
      {"EXO", {"A.EXO", "b.exo", "c.Exo", "dossier.EXO"}},
      {"exo", {"A.EXO", "b.exo", "c.Exo", "dossier.EXO"}},
      {"EX?", {"A.EXO", "b.exo", "c.Exo", "dossier.EXO", "y.ex"}},
      {"E*", {"A.EXO", "b.exo", "c.Exo", "dossier.EXO", "x.exoo", "y.ex"}},
      {"trv", {"E.TRV", "l\x82" "a.trv"}},
      {"res", {"d.res"}},
      {"*  ", all},
      {"*", all},
      {"   ", {"noext"}},
      {"TXT", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension));
    EXPECT_EQ(listFiles(program, c.extension), c.names);
  }
  program.settings.folder = folder / "absent";
  EXPECT_TRUE(listFiles(program, "*").empty());
}

TEST_F(FilesTest, SymbolicLinksAreFollowedOnlyToAnEntryInsideTheFolder) {
  // This folder lies beside the test's own, so the fixture's destructor does not remove it; the
  // test does so at its end.
  const fs::path outside = folder.string() + "-dehors";
  fs::create_directories(outside);
  std::ofstream(outside / "secret.EXO") << "dehors";
  write("vrai.EXO", pattern(676, 5));
  fs::create_directory(folder / "sub");
  write("sub/cache.EXO", pattern(676, 6));
  fs::create_directory(folder / "rep.EXO");
  // Relative targets are resolved from the folder that holds the link, so "relatif.EXO" climbs out
  // and comes down in the outside folder. The system creates a link without looking at its target,
  // which makes the dangling one and the loop possible.
  const std::pair<const char*, fs::path> refused[] = {
      {"absolu.EXO", outside / "secret.EXO"},
      {"relatif.EXO", fs::path("..") / outside.filename() / "secret.EXO"},
      {"chaine.EXO", "absolu.EXO"},  // a link to a link that leads out
      {"dossier.EXO", outside},      // a folder outside
      {"casse.EXO", "absent.EXO"},   // dangling
      {"boucle.EXO", "boucle.EXO"},  // a loop
      {"soi.EXO", "."},              // the folder itself
  };
  const std::pair<const char*, fs::path> followed[] = {
      {"lien.EXO", "vrai.EXO"},
      {"lien2.EXO", "lien.EXO"},  // a link to a link inside
      {"ici.EXO", folder / "vrai.EXO"},
      {"sous.EXO", fs::path("sub") / "cache.EXO"},
      {"replien.EXO", "rep.EXO"},  // a folder inside: listed like the folder
  };
  for (const auto& [name, target] : refused) fs::create_symlink(target, folder / name);
  for (const auto& [name, target] : followed) fs::create_symlink(target, folder / name);
  // The refused links are left out of the list altogether, so the selector does not offer a name
  // that could not be opened for that reason.
  EXPECT_EQ(listFiles(program, "EXO"), (std::vector<std::string>{"ici.EXO", "lien.EXO", "lien2.EXO", "rep.EXO",
                                                                   "replien.EXO", "sous.EXO", "vrai.EXO"}));

  // This block serves twice: the refused loads must leave it as it is, and the later saves through
  // links write it.
  setExercise(0, pattern(676, 9));
  for (const auto& [name, target] : refused) {
    SCOPED_TRACE(name);
    expectMessageBox(4);
    EXPECT_FALSE(loadExercise(program, name, 0));
    expectMessageBox(1);
    EXPECT_FALSE(saveExercise(program, name, 0));
    expectMessageBox(1);
    EXPECT_FALSE(deleteFile(program, name));
    expectAllKeysUsed();
    // A refused save must not replace the link with an ordinary file, nor may a refused deletion
    // remove it.
    EXPECT_TRUE(fs::is_symlink(folder / name));
    EXPECT_EQ(fs::read_symlink(folder / name), target);
  }
  EXPECT_EQ(exercise(0), pattern(676, 9));
  std::ifstream secret(outside / "secret.EXO");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), std::istreambuf_iterator<char>()), "dehors");

  ASSERT_TRUE(loadExercise(program, "LIEN2.exo", 1));  // letter case ignored, as for files
  EXPECT_EQ(exercise(1), pattern(676, 5));
  ASSERT_TRUE(loadExercise(program, "sous.EXO", 1));
  EXPECT_EQ(exercise(1), pattern(676, 6));
  ASSERT_TRUE(saveExercise(program, "ici.EXO", 0));  // writes vrai.EXO; the link stays
  // The target went from seed 5 to seed 9 through the link, so loading and saving follow a link
  // while deletion, further down, acts on the link itself.
  EXPECT_EQ(read("vrai.EXO"), pattern(676, 9));
  EXPECT_EQ(fs::read_symlink(folder / "ici.EXO"), folder / "vrai.EXO");
  ASSERT_TRUE(saveExercise(program, "sous.EXO", 0));
  EXPECT_EQ(read("sub/cache.EXO"), pattern(676, 9));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1);  // no temporary left
  // Being listed does not make it loadable: the target is a folder, and it fails like a folder
  // with that name.
  expectMessageBox(4);
  EXPECT_FALSE(loadExercise(program, "replien.EXO", 1));
  expectMessageBox(1);
  EXPECT_FALSE(saveExercise(program, "replien.EXO", 1));
  expectAllKeysUsed();
  for (const char* name : {"lien2.EXO", "replien.EXO"}) ASSERT_TRUE(deleteFile(program, name)) << name;  // the link only
  // symlink_status looks at the link itself; a plain exists would follow it and take a dangling
  // link for a deleted one.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "lien2.EXO")));
  EXPECT_TRUE(fs::is_symlink(folder / "lien.EXO"));
  EXPECT_TRUE(fs::is_directory(folder / "rep.EXO"));
  fs::remove_all(outside);
}

TEST(FileNames, PlainFileNames) {
  // Only "." and ".." are special among names made of dots, so "..." passes, as do a leading dot,
  // a space and a colon.
  const std::string_view plain[] = {"A.EXO", "Léa.trv"_cp, ".trv", "...", "a b.res", "A:B.EXO"};
  for (const std::string_view name : plain) EXPECT_TRUE(isPlainFileName(name)) << name;
  // Both separators are refused, although a backslash is an ordinary character in a POSIX file
  // name; so are the two wildcards, the tab and the zero byte.
  const std::string_view refused[] = {"", ".", "..", "a/b", "/etc", "a\\b", "a*", "a?", "a\tb",
                                      std::string_view("a\0b", 3)};
  for (const std::string_view name : refused) EXPECT_FALSE(isPlainFileName(name)) << name;
}

}  // namespace
}  // namespace exo
