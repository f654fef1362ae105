// A whole class at once: exo-classe on the loopback with 60 seats, fifteen of
// each program, each played by a WebSocket client as a pupil's page plays it.
// A key goes to a seat only when the seat says it waits for one (kWaiting),
// so the test keeps its pace on a busy machine. Every screen at every wait is
// the headless platform's for the same keys, cell for cell, and every file a
// seat writes is the headless platform's, byte for byte; no seat is lost, a
// 61st is refused; the server stopped by SIGTERM in the middle of the turns
// saves every seat's results and work and names each file in its last lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/shell.h"
#include "engines/objet/objet.h"
#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "platform/headless/headless.h"
#include "tests/load/class_server.h"
#include "tests/load/seat_client.h"
#include "tests/seat_screens.h"

namespace exo::load {
namespace {

namespace fs = std::filesystem;
using web::characterMessage;
using web::keyMessage;
using web::Message;
using web::MessageType;
using web::NamedKey;

const fs::path kDefaults = EXO_DEFAULTS_DIR;
constexpr int kSeats = 60;
constexpr int kSeatsPerAddress = 4;  // the server's default limit
// A bound on the whole class's turns, far above what they take on a busy
// machine: past it the test fails rather than waits.
constexpr auto kDeadline = std::chrono::seconds(200);

struct ProgramInfo {
  const char* name;
  const char* folder;
  EngineFactory make;
};
constexpr ProgramInfo kPrograms[] = {
    {"exo-objet", "objet", objet::makeEngine},
    {"exo-phrase", "phrase", phrase::makeEngine},
    {"exo-pronom", "pronom", pronom::makeEngine},
    {"exo-sujet", "sujet", sujet::makeEngine},
};

using test::folderFiles;
std::string rows(const VideoMemory& cells) { return test::screenRows(cells); }

// ----- The pupils' keys, as the page sends them -----

using Keys = std::vector<Message>;

void add(Keys& keys, NamedKey key, int times = 1) {
  for (int i = 0; i < times; ++i) keys.push_back(keyMessage(key));
}
void type(Keys& keys, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) keys.push_back(characterMessage(decodeUtf8(utf8, i)));
}
void choose(Keys& keys, int moves) {
  add(keys, NamedKey::kRight, moves);
  add(keys, NamedKey::kEnter);
}

// One pupil's turn in any of the four programs, up to the first-name prompt
// again: the first name, "Exercices", an exercise, the help page of the
// exercise (F1), "0" in the first action box (a verdict: the sentence has a
// group), then "Fin", which writes the pupil's row into the results and
// ends the turn.
Keys pupilsTurn(std::string_view name, int exercise) {
  Keys keys;
  type(keys, name);
  add(keys, NamedKey::kEnter);
  choose(keys, 1);             // Exercices
  choose(keys, exercise - 1);  // the exercise
  add(keys, NamedKey::kF1);    // the help page, closed by any key
  type(keys, " ");
  choose(keys, 6);             // "0"
  type(keys, " ");             // the verdict
  add(keys, NamedKey::kLeft);  // from "0" to "Fin"
  add(keys, NamedKey::kEnter);
  return keys;
}

// ----- What the headless platform shows and writes for the same keys -----

struct Expected {
  std::vector<PageScreen> screens;              // at each wait for a key, the first one on
  std::map<std::string, std::string> written;   // the files written (not the default exercises)
  std::vector<std::string> endLines;            // as the program tells them, in its own folder
};

// Plays the keys on the headless platform; hangUpAfter >= 0: the keys
// after that many are never typed, the program is stopped at that wait.
Expected playHeadless(const ProgramInfo& info, const Keys& keys, int hangUpAfter = -1) {
  TempFolder folder("load-headless");
  HeadlessPlatform platform;
  Program program(platform, info.make, Settings{"MAZU", folder.path, {}, true});
  std::set<std::string> defaults;
  for (const std::string_view name : program.engine().defaultExerciseNames()) {
    fs::copy_file(kDefaults / name, folder.path / name);
    defaults.emplace(name);
  }
  Expected out;
  const auto shot = [&] {
    out.screens.push_back({platform.cells(), platform.cursorColumn(), platform.cursorRow(), platform.cursorShape(),
                           platform.border()});
  };
  for (std::size_t i = 0; i < keys.size() && static_cast<int>(i) != hangUpAfter; ++i) {
    platform.check(shot);
    const TypedKey key = *web::pageKey(keys[i]);
    switch (key.kind) {
      case TypedKey::Kind::Key: platform.key(key.first); break;
      case TypedKey::Kind::Extended: platform.extended(key.first); break;
      case TypedKey::Kind::TwoKeys: platform.typeJoined(std::string{char(key.first), char(key.second)}); break;
      case TypedKey::Kind::Refused: platform.refusedKey(); break;
      case TypedKey::Kind::None: break;
    }
  }
  if (hangUpAfter >= 0) {
    platform.check(shot);
    platform.hangUp(SIGHUP);
  }
  try {
    programMain(program);
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << info.name << ": " << e.what() << " on\n" << rows(platform.cells());
  }
  EXPECT_EQ(platform.keysLeft(), 0u) << info.name << ": the program ended before the keys did, on\n" << rows(platform.cells());
  for (auto& [name, bytes] : folderFiles(folder.path)) {
    if (!defaults.count(name)) out.written[name] = std::move(bytes);
  }
  for (std::string line : program.endReport.lines) {
    const std::string from = folder.path.string() + "/";
    if (const auto at = line.find(from); at != std::string::npos) line.erase(at, from.size());
    out.endLines.push_back(line);
  }
  return out;
}

// ----- The class -----

// One seat of the class: its program, its keys, where it stops, what it must show and write.
struct SeatPlan {
  const ProgramInfo* program = nullptr;
  Keys keys;
  int stopAfter = -1;  // the server is stopped when this many keys are typed (-1: the whole turn)
  Expected expected;
};

// How the run of the clients went for one seat.
struct SeatRun {
  std::size_t sent = 0;       // keys sent
  std::size_t waits = 0;      // waits for a key seen
  bool opened = false;        // the seat's token came
  bool atStop = false;        // waits at its stop
  std::string failure;        // the first thing wrong
  std::string closedWhy = "never closed";
  bool closed = false;
};

class Class {
 public:
  Class(net::io_context& io, ClassServer& server, std::vector<SeatPlan>& plans)
      : io_(io), server_(server), plans_(plans), runs_(plans.size()), deadline_(io) {}

  // Opens every seat and plays them all; `probeSixtyFirst`: once all are
  // open, a seat more is asked for (and must be refused) before any key.
  void play(bool probeSixtyFirst) {
    probe_ = probeSixtyFirst;
    released_ = !probeSixtyFirst;
    deadline_.expires_after(kDeadline);
    deadline_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      timedOut_ = true;
      for (auto& c : clients_) c->cut();
      if (probeClient_) probeClient_->cut();
    });
    const tcp::endpoint server(net::ip::make_address("127.0.0.1"), server_.port());
    for (std::size_t i = 0; i < plans_.size(); ++i) {
      // Four seats from each address of the loopback, as four pupils at one machine.
      const auto from = net::ip::make_address_v4(0x7F000000u + 10u + static_cast<unsigned>(i / kSeatsPerAddress));
      auto client = std::make_shared<SeatClient>(io_, SeatTarget{server, from, ClassServer::kCode, plans_[i].program->name});
      client->onMessage = [this, i](SeatClient& c, const Message& m) { message(i, c, m); };
      client->onClosed = [this, i](SeatClient&, const std::string& why) {
        runs_[i].closed = true;
        runs_[i].closedWhy = why;
        if (++closed_ == plans_.size()) deadline_.cancel();
      };
      clients_.push_back(client);
      client->open();
    }
    io_.run();
    io_.restart();
  }

  const SeatRun& run(std::size_t i) const { return runs_[i]; }
  const SeatClient& client(std::size_t i) const { return *clients_[i]; }
  bool timedOut() const { return timedOut_; }
  bool probeRefused() const { return probeRefused_; }
  std::string probeOutcome() const { return probeOutcome_; }

 private:
  void fail(std::size_t i, const std::string& why) {
    if (runs_[i].failure.empty()) runs_[i].failure = why;
  }

  void message(std::size_t i, SeatClient& c, const Message& m) {
    SeatRun& r = runs_[i];
    const SeatPlan& plan = plans_[i];
    if (m.type == MessageType::kSeat) r.opened = true;
    if (m.type != MessageType::kWaiting) return;
    // The program waits for a key: the screen is the headless platform's at this wait.
    const std::size_t wait = r.waits++;
    if (wait >= plan.expected.screens.size()) {
      fail(i, "wait " + std::to_string(wait) + " that the headless platform does not have");
    } else if (!(c.screen() == plan.expected.screens[wait])) {
      fail(i, "at wait " + std::to_string(wait) + " the seat shows\n" + rows(c.screen().cells) +
                  "where the headless platform shows\n" + rows(plan.expected.screens[wait].cells));
    }
    if (wait == 0 && ++firstWaits_ == plans_.size() && probe_) openProbe();
    if (!released_) return;
    sendNext(i);
  }

  void sendNext(std::size_t i) {
    SeatRun& r = runs_[i];
    const SeatPlan& plan = plans_[i];
    if (plan.stopAfter >= 0 && r.sent == static_cast<std::size_t>(plan.stopAfter)) {
      if (!r.atStop) {
        r.atStop = true;
        // Every seat waits at its stop: the server is told to stop, in the middle of the turns.
        if (++atStop_ == plans_.size()) server_.signal(SIGTERM);
      }
      return;
    }
    if (r.sent < plan.keys.size()) clients_[i]->send(plan.keys[r.sent++]);
  }

  // A 61st seat, from an address that has none yet: refused, the server being full.
  void openProbe() {
    const tcp::endpoint server(net::ip::make_address("127.0.0.1"), server_.port());
    probeClient_ = std::make_shared<SeatClient>(
        io_, SeatTarget{server, net::ip::make_address("127.0.0.200"), ClassServer::kCode, "exo-objet"});
    probeClient_->onMessage = [this](SeatClient&, const Message& m) {
      if (m.type == MessageType::kEnded) probeRefused_ = m.payload == std::string(1, char(web::EndReason::kRefused));
      if (m.type == MessageType::kWaiting) probeOutcome_ = "a 61st seat opened";
    };
    probeClient_->onClosed = [this](SeatClient&, const std::string& why) {
      if (!why.empty()) probeOutcome_ += why;
      released_ = true;
      for (std::size_t i = 0; i < plans_.size(); ++i) sendNext(i);
    };
    probeClient_->open();
  }

  net::io_context& io_;
  ClassServer& server_;
  std::vector<SeatPlan>& plans_;
  std::vector<SeatRun> runs_;
  std::vector<std::shared_ptr<SeatClient>> clients_;
  std::shared_ptr<SeatClient> probeClient_;
  net::steady_timer deadline_;
  std::size_t closed_ = 0, firstWaits_ = 0, atStop_ = 0;
  bool probe_ = false, released_ = false, timedOut_ = false, probeRefused_ = false;
  std::string probeOutcome_;
};

const ProgramInfo& programOf(int seat) { return kPrograms[seat % 4]; }

// A name of its own for each seat (the programs' folders are shared): "Élève01"...
std::string seatName(std::string_view stem, int seat) {
  return std::string(stem) + (seat < 9 ? "0" : "") + std::to_string(seat + 1);
}

// The files every seat of a program's folder wrote, against what the
// headless platform wrote for each: the same names, the same bytes, and no
// other file beside the default exercises.
void expectFolders(const fs::path& classDir, const std::vector<SeatPlan>& plans) {
  for (const ProgramInfo& info : kPrograms) {
    std::map<std::string, std::string> expected;
    for (const SeatPlan& plan : plans) {
      if (plan.program != &info) continue;
      for (const auto& [name, bytes] : plan.expected.written) {
        EXPECT_TRUE(expected.emplace(name, bytes).second) << name << " written by two seats";
      }
    }
    std::map<std::string, std::string> found = folderFiles(classDir / info.folder);
    for (auto it = found.begin(); it != found.end();) {
      const bool defaultExercise = fs::exists(kDefaults / it->first) && !expected.count(it->first);
      it = defaultExercise ? found.erase(it) : std::next(it);
    }
    EXPECT_FALSE(expected.empty());
    for (const auto& [name, bytes] : expected) {
      const auto f = found.find(name);
      if (f == found.end()) {
        ADD_FAILURE() << info.folder << "/" << name << " missing";
      } else {
        EXPECT_TRUE(f->second == bytes) << info.folder << "/" << name << " differs from the headless platform's";
      }
    }
    for (const auto& [name, bytes] : found) EXPECT_TRUE(expected.count(name)) << info.folder << "/" << name << " unexpected";
  }
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void expectEverySeatPlayed(const Class& run, const std::vector<SeatPlan>& plans, web::EndReason reason) {
  EXPECT_FALSE(run.timedOut()) << "the class did not end within " << kDeadline.count() << " s";
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const SeatRun& r = run.run(i);
    const std::string seat = "seat " + std::to_string(i) + " (" + plans[i].program->name + ")";
    EXPECT_TRUE(r.opened) << seat;
    EXPECT_EQ(r.failure, "") << seat;
    EXPECT_EQ(r.closedWhy, "") << seat << ": the connection ended otherwise than closed by the server";
    EXPECT_EQ(r.sent, plans[i].stopAfter >= 0 ? static_cast<std::size_t>(plans[i].stopAfter) : plans[i].keys.size()) << seat;
    EXPECT_EQ(r.waits, plans[i].expected.screens.size()) << seat;
    EXPECT_TRUE(run.client(i).ended()) << seat;
    EXPECT_EQ(static_cast<int>(run.client(i).endReason()), static_cast<int>(reason)) << seat;
  }
}

// The class played against a fresh server: every seat as planned and ended
// for `reason`, the server ended by SIGTERM (sent by the class at the seats'
// stops, or here after the class when no seat has one) with status 0, the
// files as the headless platform's. The server's log and its class folder.
std::pair<std::string, fs::path> playClass(std::vector<SeatPlan>& plans, bool probeSixtyFirst, web::EndReason reason) {
  TempFolder classDir("load-class");
  ClassServer server(EXO_CLASSE, classDir.path);
  if (!server.serving()) {
    ADD_FAILURE() << server.log();
    return {};
  }
  net::io_context io;
  Class run(io, server, plans);
  run.play(probeSixtyFirst);
  if (probeSixtyFirst) {
    EXPECT_TRUE(run.probeRefused()) << run.probeOutcome();
  }
  expectEverySeatPlayed(run, plans, reason);
  if (reason != web::EndReason::kStopped) server.signal(SIGTERM);
  const int status = server.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expectFolders(classDir.path, plans);
  return {server.log(), classDir.path};
}

TEST(ClassLoad, SixtySeatsPlayWholeTurnsAtOnceAndWriteTheHeadlessFilesAndASixtyFirstIsRefused) {
  std::vector<SeatPlan> plans(kSeats);
  for (int i = 0; i < kSeats; ++i) {
    SeatPlan& plan = plans[static_cast<std::size_t>(i)];
    plan.program = &programOf(i);
    plan.keys = pupilsTurn(seatName("Élève", i), 1 + (i / 4) % 4);
    type(plan.keys, "FIN");
    add(plan.keys, NamedKey::kEnter);
    plan.expected = playHeadless(*plan.program, plan.keys);
    ASSERT_EQ(plan.expected.written.size(), 2u) << "the work and the results of seat " << i;
  }
  const std::string log = playClass(plans, true, web::EndReason::kFinished).first;
  EXPECT_EQ(count(log, "terminée (fin du programme)"), static_cast<std::size_t>(kSeats)) << log;
  EXPECT_EQ(count(log, "toutes les places sont prises"), 1u) << log;
  EXPECT_NE(log.find("aucun fichier n'était à enregistrer"), std::string::npos) << log;
}

TEST(ClassLoad, TheServerStoppedInTheMiddleOfSixtyTurnsSavesEverySeatsResultsAndWork) {
  // Each seat: a first pupil's whole turn, then a second pupil's, stopped at
  // a place of its own (in the first name, a menu, the help page, a verdict...).
  std::vector<SeatPlan> plans(kSeats);
  for (int i = 0; i < kSeats; ++i) {
    SeatPlan& plan = plans[static_cast<std::size_t>(i)];
    plan.program = &programOf(i);
    plan.keys = pupilsTurn(seatName("Zoé", i), 1 + i % 4);
    const Keys second = pupilsTurn(seatName("Noël", i), 1 + (i + 1) % 4);
    plan.stopAfter = static_cast<int>(plan.keys.size()) + 1 + (i * 7) % static_cast<int>(second.size() - 1);
    plan.keys.insert(plan.keys.end(), second.begin(), second.end());
    plan.expected = playHeadless(*plan.program, plan.keys, plan.stopAfter);
    ASSERT_TRUE(plan.expected.written.count(seatName("Zoé", i) + ".trv")) << "the first pupil's work, seat " << i;
  }
  const auto [log, classDir] = playClass(plans, false, web::EndReason::kStopped);
  // The last lines name every file the seats wrote at the stop, as each program told them.
  const std::size_t last = log.find("fichiers enregistrés à l'arrêt");
  ASSERT_NE(last, std::string::npos) << log;
  const std::string lastLines = log.substr(last);
  std::size_t results = 0;
  for (const SeatPlan& plan : plans) {
    for (const std::string& line : plan.expected.endLines) {
      std::string named = line;
      const std::string what = "dans ";
      if (const auto at = named.find(what); at != std::string::npos) {
        named.insert(at + what.size(), (classDir / plan.program->folder).string() + "/");
      }
      EXPECT_NE(lastLines.find(named), std::string::npos) << named << "\nnot in\n" << lastLines;
      results += line.find("résultats") != std::string::npos ? 1 : 0;
    }
  }
  EXPECT_EQ(results, static_cast<std::size_t>(kSeats)) << "every seat had results to save";
}

}  // namespace
}  // namespace exo::load
