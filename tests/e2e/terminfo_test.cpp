// The terminal platform under every terminal type of the terminfo database
// that can position the cursor, in tmux: the cursor hides, and shows again in
// each shape (the gap cursor's block after a hidden cursor, the line editor's
// normal one), as tmux's cursor flag tells. Entries whose cursor strings are
// the same (and every other string of theirs that speaks of the cursor's
// visibility) send the same bytes: one of each kind runs, in eight shards.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "tests/e2e/terminal_probe.h"
#include "tests/e2e/tmux.h"
#include "tests/terminfo_entries.h"

namespace exo::e2e {
namespace {

struct Kind {
  std::string term;
  std::string alike;  // the other entries of the kind, for the failure message
  bool hides = false;  // its hidden cursor is one that tmux hides
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = [] {
    std::map<std::string, Kind> byStrings;
    for (const std::string& name : terminfoEntries()) {
      TerminfoEntry entry(name);
      if (!entry.ok() || TerminfoEntry::string("cup").empty() || tigetflag("hc") > 0 || tigetflag("gn") > 0) continue;
      std::string key;
      for (const char* cap : {"civis", "cnorm", "cvvis", "Ss", "Se"}) key += TerminfoEntry::string(cap) + '\n';
      for (int i = 0; strnames[i] != nullptr; ++i) {
        const std::string value = TerminfoEntry::string(strnames[i]);
        if (value.find("25") != std::string::npos) key += std::string(strnames[i]) + "=" + value + '\n';
      }
      auto [it, added] = byStrings.try_emplace(key);
      if (added) {
        it->second.term = name;
        it->second.hides = TerminfoEntry::string("civis").find("\033[?25l") != std::string::npos;
      } else if (it->second.alike.size() < 200) {
        it->second.alike += " " + name;
      }
    }
    std::vector<Kind> list;
    for (auto& [key, kind] : byStrings) list.push_back(std::move(kind));
    return list;
  }();
  return all;
}

constexpr int kShards = 8;

class EveryTerminalType : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Reads tmux's cursor flag until it is as expected or the time is up.
bool cursorVisibleBecomes(TmuxSession& session, bool visible) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (session.cursor().visible != visible) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST_P(EveryTerminalType, TheCursorShowsInEachShapeAfterHiding) {
  ASSERT_GT(kinds().size(), 50u) << "ncurses-term installed?";
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < kinds().size(); i += kShards) {
    const Kind& kind = kinds()[i];
    SCOPED_TRACE("TERM=" + kind.term + " (and" + kind.alike + ")");
    SessionOptions options;
    options.program = binary("terminal_probe");
    options.environment = {{"TERM", kind.term}};
    TmuxSession session(options);
    for (const char* shape : {"b", "n"}) {
      session.type("h");
      if (kind.hides) {
        EXPECT_TRUE(cursorVisibleBecomes(session, false));
      }
      session.type(shape);  // block, normal
      EXPECT_TRUE(cursorVisibleBecomes(session, true)) << shape;
    }
    EXPECT_FALSE(session.exitStatus().has_value()) << session.screen();
  }
}

INSTANTIATE_TEST_SUITE_P(Shard, EveryTerminalType, ::testing::Range(0, kShards));

}  // namespace
}  // namespace exo::e2e
