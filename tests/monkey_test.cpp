// Long runs of random keys through a whole program, on random exercise files:
// nothing may crash or hang, the log and the results stay within their
// bounds, and a live pupil's turn keeps every key it reads in the work log.
// The test build with sanitizers runs them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "scenario.h"

namespace exo::test {
namespace {

void randomFile(const std::filesystem::path& path, std::mt19937& rng, std::size_t maxSize) {
  std::uniform_int_distribution<std::size_t> size(0, maxSize);
  std::uniform_int_distribution<int> byte(0, 255), small(0, 12), kind(0, 3);
  std::string bytes(size(rng), '\0');
  for (char& c : bytes) {
    // Mostly letters and spaces, so that sentences have gaps; small numbers
    // where the keys are.
    switch (kind(rng)) {
      case 0: c = static_cast<char>(byte(rng)); break;
      case 1: c = ' '; break;
      case 2: c = static_cast<char>(small(rng)); break;
      default: c = static_cast<char>('a' + small(rng)); break;
    }
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Any keys, or those of a pupil who wanders about a turn for long: few
// Enters, no abort key and no teacher word, so that turns fill the work log.
enum class Mix { kAnyKeys, kLongTurns };

// The property runs before every key.
void randomKeys(HeadlessPlatform& platform, std::mt19937& rng, int count, Mix mix,
                const std::function<void()>& property) {
  static constexpr uint8_t kScans[] = {key::kUp, key::kDown, key::kLeft, key::kRight, key::kHome, key::kEnd,
                                       key::kPgUp, key::kPgDn, key::kIns, key::kDel, key::kF1, key::kAltT};
  const std::size_t scans = mix == Mix::kLongTurns ? sizeof kScans - 1 : sizeof kScans;  // no Alt+T
  std::uniform_int_distribution<int> pick(0, 99), letter(0, 25);
  std::uniform_int_distribution<std::size_t> scan(0, scans - 1);
  for (int i = 0; i < count; ++i) {
    platform.check(property);
    const int p = pick(rng);
    if (mix == Mix::kLongTurns) {
      if (p < 3) platform.key(key::kEnter);
      else if (p < 75) platform.extended(kScans[scan(rng)]);
      else platform.key(static_cast<uint8_t>('a' + letter(rng)));
      continue;
    }
    if (p < 30) {
      platform.key(key::kEnter);
    } else if (p < 65) {
      platform.extended(kScans[scan(rng)]);
    } else if (p < 85) {
      platform.key(static_cast<uint8_t>('a' + letter(rng)));
    } else if (p < 88) {
      platform.key(key::kAbort);
    } else if (p < 92) {
      platform.type("MAZU\r");
    } else if (p < 95) {
      platform.key(static_cast<uint8_t>('0' + letter(rng) % 5));
    } else if (p < 97) {
      platform.key(p % 2 ? 'o' : 'n');
    } else {
      platform.key(key::kBackspace);
    }
  }
}

// The most keys that one live turn read.
int monkey(EngineFactory make, unsigned seed, Mix mix = Mix::kAnyKeys) {
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  Scenario s(make, seed % 3 != 0);
  const auto names = s.program.engine().defaultExerciseNames();
  for (const auto name : names) randomFile(s.folder.path / std::string(name), rng, 800);
  randomFile(s.folder.path / "CLASSE.res", rng, 300);
  randomFile(s.folder.path / "PAUL.trv", rng, 2100);
  // In a live pupil's turn, the key reader's count and the log agree at
  // every key: the first 2000 keys read are logged (the 2000th as the abort
  // key), the end marker right after the last one.
  const ProgramState& st = s.program.state();
  const WorkLog& log = s.program.data.log;
  int turnKeys = 0;  // keys counted in the live turns met, for the last check
  bool broken = false;
  const auto logHoldsTheTurn = [&] {
    if (broken || st.inputMode != InputMode::kLive || !s.program.session.turnInProgress) return;
    const int logged = std::min<int>(st.keyCount, kWorkLogSize);
    turnKeys = std::max<int>(turnKeys, st.keyCount);
    const uint8_t after = logged < kWorkLogSize ? log.bytes[static_cast<std::size_t>(logged)] : kLogEnd;
    broken = st.logPosition != logged || after != kLogEnd ||
             (logged == kWorkLogSize && log.bytes[kWorkLogSize - 1] != key::kAbort);
    EXPECT_FALSE(broken) << "after " << st.keyCount << " keys of a turn the log is at " << st.logPosition;
  };
  randomKeys(s.platform, rng, 6000, mix, logHoldsTheTurn);
  try {
    programMain(s.program);
  } catch (const ScriptExhausted&) {
  }
  s.platform.dropScript();  // the program may end anywhere in random keys
  EXPECT_GT(turnKeys, 0) << "no pupil's turn to look at";
  EXPECT_LE(st.logPosition, kWorkLogSize);
  EXPECT_LE(s.program.data.results.resultsRowCount, kResultRows);
  return turnKeys;
}

TEST(Monkey, RandomKeysOnRandomFilesInExoObjet) {
  for (unsigned seed = 1; seed <= 12; ++seed) monkey(objet::makeEngine, seed);
}

TEST(Monkey, RandomKeysOnRandomFilesInExoPhrase) {
  for (unsigned seed = 301; seed <= 312; ++seed) monkey(phrase::makeEngine, seed);
}

TEST(Monkey, RandomKeysOnRandomFilesInExoPronom) {
  for (unsigned seed = 101; seed <= 112; ++seed) monkey(pronom::makeEngine, seed);
}

TEST(Monkey, RandomKeysOnRandomFilesInExoSujet) {
  for (unsigned seed = 201; seed <= 212; ++seed) monkey(sujet::makeEngine, seed);
}

// Turns that reach 2000 keys: the log fills, and its last key is the abort key.
TEST(Monkey, LongTurnsFillTheWorkLogInEveryProgram) {
  for (const EngineFactory make : {objet::makeEngine, phrase::makeEngine, pronom::makeEngine, sujet::makeEngine}) {
    int longest = 0;
    for (unsigned seed = 401; seed <= 406; ++seed) longest = std::max(longest, monkey(make, seed, Mix::kLongTurns));
    EXPECT_GE(longest, kWorkLogSize);
  }
}

}  // namespace
}  // namespace exo::test
