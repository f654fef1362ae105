// Long runs of random keys through a whole program, on random exercise files:
// nothing may crash or hang, and the log and the results stay within their
// bounds. The test build with sanitizers runs them too.
#include <gtest/gtest.h>

#include <fstream>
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

void randomKeys(HeadlessPlatform& platform, std::mt19937& rng, int count) {
  static constexpr uint8_t kScans[] = {key::kUp, key::kDown, key::kLeft, key::kRight, key::kHome, key::kEnd,
                                       key::kPgUp, key::kPgDn, key::kIns, key::kDel, key::kF1, key::kAltT};
  std::uniform_int_distribution<int> pick(0, 99), letter(0, 25), scan(0, sizeof kScans - 1);
  for (int i = 0; i < count; ++i) {
    const int p = pick(rng);
    if (p < 30) {
      platform.key(key::kEnter);
    } else if (p < 65) {
      platform.extended(kScans[static_cast<std::size_t>(scan(rng))]);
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

void monkey(EngineFactory make, unsigned seed) {
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  Scenario s(make, seed % 3 != 0);
  const auto names = s.program.engine().defaultExerciseNames();
  for (const auto name : names) randomFile(s.folder.path / std::string(name), rng, 800);
  randomFile(s.folder.path / "CLASSE.res", rng, 300);
  randomFile(s.folder.path / "PAUL.trv", rng, 2100);
  randomKeys(s.platform, rng, 6000);
  try {
    programMain(s.program);
  } catch (const ScriptExhausted&) {
  }
  const ProgramState& st = s.program.state();
  EXPECT_LE(st.logPosition, kWorkLogSize);
  EXPECT_LE(s.program.data.results.resultsRowCount, kResultRows);
  EXPECT_LE(st.keyCount, 0xFFFF);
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

}  // namespace
}  // namespace exo::test
