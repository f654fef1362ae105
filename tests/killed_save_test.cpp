// A program killed (SIGKILL) at any instant while it saves results, work and
// exercise files, over and over: every file is afterwards its old content or
// its new one, never a mix or a part; no list shows a temporary file; the
// next start-up removes the temporary files that the killed saves left.
//
// EXO_KILL_ROUNDS sets the number of kills (200 by default), e.g.
//   EXO_KILL_ROUNDS=5000 build/bin/exo_tests --gtest_filter='KilledWhileSaving.*'
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <random>

#include "core/files.h"
#include "scenario.h"

namespace exo::test {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The two contents a file may have: every byte of the block 'A' or every byte 'B'
// (a results file ends with its 8 reserved bytes at zero).
bool oldOrNew(const Bytes& bytes, std::size_t size, std::size_t zerosAtEnd = 0) {
  if (bytes.size() != size) return false;
  const uint8_t first = bytes[0];
  if (first != 'A' && first != 'B') return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != (i < size - zerosAtEnd ? first : 0)) return false;
  }
  return true;
}

void fill(Program& program, uint8_t value) {
  std::memset(program.data.results.rows.data(), value, sizeof program.data.results.rows);
  program.data.log.bytes.fill(value);
  std::memset(program.data.book.exercise(0), value, 676);
}

// The child: saves the three files in turn, each time with the other content,
// and now and then the results and the exercise as new files, until it is
// killed.
[[noreturn]] void saveForEver(const fs::path& folder) {
  try {
    HeadlessPlatform platform;
    Program program(platform, objet::makeEngine, Settings{"MAZU", folder, {}});
    for (unsigned i = 0;; ++i) {
      fill(program, i % 2 ? 'B' : 'A');
      saveResults(program, "CLASSE.res");
      saveWork(program, "Paul.trv");
      saveExercise(program, "LUNDI.EXO", 0);
      int error = 0;
      program.data.results.recordedSinceSaved.fill(true);  // every row: saved again as a new file
      if (i % 8 == 0) saveRecordedResults(program, error);  // AAAAAAAA.res, AAAAAAA1.res...
      if (i % 8 == 4) saveExerciseAsNewFile(program, 0, error);  // LUNDI1.EXO...
    }
  } catch (...) {
    _exit(3);  // a save failed and its message box asked for a key
  }
}

int rounds() {
  const char* value = std::getenv("EXO_KILL_ROUNDS");
  const int n = value ? std::atoi(value) : 0;
  return n > 0 ? n : 200;
}

TEST(KilledWhileSaving, EveryFileIsItsOldOrItsNewContentAndNoTemporaryFileIsListed) {
  ClassFolder folder;
  HeadlessPlatform platform;
  Program program(platform, objet::makeEngine, Settings{"MAZU", folder.path, {}});
  fill(program, 'A');
  ASSERT_TRUE(saveResults(program, "CLASSE.res"));
  ASSERT_TRUE(saveWork(program, "Paul.trv"));
  ASSERT_TRUE(saveExercise(program, "LUNDI.EXO", 0));
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> microseconds(0, 25'000);
  int temporariesLeft = 0, newFiles = 0;
  for (int round = 0, n = rounds(); round < n; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) saveForEver(folder.path);
    ::usleep(static_cast<useconds_t>(microseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round << ": the child ended by itself";

    ASSERT_TRUE(oldOrNew(readAll(folder.path / "CLASSE.res"), 272, 8)) << "round " << round;
    ASSERT_TRUE(oldOrNew(readAll(folder.path / "Paul.trv"), 2000)) << "round " << round;
    ASSERT_TRUE(oldOrNew(readAll(folder.path / "LUNDI.EXO"), 676)) << "round " << round;
    for (const auto& entry : fs::directory_iterator(folder.path)) {
      const std::string name = entry.path().filename().string();
      const bool newResults = matchesExtension(name, "res") && name != "CLASSE.res";
      const bool newExercise = name.starts_with("LUNDI") && name != "LUNDI.EXO";
      if (newResults || newExercise) {
        ASSERT_TRUE(newResults ? oldOrNew(readAll(entry.path()), 272, 8) : oldOrNew(readAll(entry.path()), 676))
            << "round " << round << ": " << name;
        fs::remove(entry.path());  // the next round starts with the name free again
        ++newFiles;
      }
      if (temporaryFileOwner(name)) ++temporariesLeft;
    }
    for (const char* mask : {"*", "res", "trv", "EXO"}) {
      for (const std::string& listed : listFiles(program, mask)) {
        ASSERT_FALSE(temporaryFileOwner(listed)) << "round " << round << ": " << listed << " listed";
      }
    }
    // The next start-up clears what the killed saves left.
    removeStaleTemporaryFiles(program);
    for (const auto& entry : fs::directory_iterator(folder.path)) {
      ASSERT_FALSE(temporaryFileOwner(entry.path().filename().string())) << "round " << round << ": " << entry.path();
    }
  }
  std::cout << "[ killed   ] " << rounds() << " kills, " << temporariesLeft << " in the middle of a save, "
            << newFiles << " results and exercise files saved as new files\n";
}

}  // namespace
}  // namespace exo::test
