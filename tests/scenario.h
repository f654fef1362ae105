// Whole sessions of a program on the headless platform: a class folder of its
// own, scripted keys that follow the menus' memory, and what the screen and
// the data show at each step.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/cp437.h"
#include "core/driver.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/shell.h"
#include "engines/objet/objet.h"
#include "platform/headless/headless.h"
#include "platform/terminal/key_decoder.h"

namespace exo::test {

// A fresh folder under the system's temporary folder, removed at the end.
struct ClassFolder {
  ClassFolder() {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("exo-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ClassFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

class Scenario {
 public:
  explicit Scenario(EngineFactory make = objet::makeEngine, bool colour = true)
      : platform(colour), program(platform, make, Settings{"MAZU", folder.path}) {}

  // ----- Keys -----
  void enter() { platform.key(key::kEnter); }
  void abortKey() { platform.key(key::kAbort); }
  void type(std::string_view cp437) { platform.type(cp437); }
  // What a terminal sends for the keys typed (UTF-8 text, escape sequences),
  // turned into key codes as the terminal platform turns it.
  void typeOnTerminal(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    decoder.expire();
    for (;;) {
      for (int n = decoder.takeRefusals(); n > 0; --n) platform.refusedKey();
      if (!decoder.ready()) break;
      platform.key(decoder.pop());
    }
  }
  void right(int n = 1) { for (int i = 0; i < n; ++i) platform.extended(key::kRight); }
  void left(int n = 1) { for (int i = 0; i < n; ++i) platform.extended(key::kLeft); }
  void down(int n = 1) { for (int i = 0; i < n; ++i) platform.extended(key::kDown); }
  void anyKey() { platform.key(' '); }
  // The terminal goes away (SIGHUP) or a request to stop comes (SIGTERM...)
  // while the program waits for its next key.
  void hangUpAt(int signal) { platform.hangUp(signal); }
  // A first name at the prompt; the run that follows opens every menu on its first item.
  void firstName(std::string_view cp437) {
    type(cp437);
    enter();
    newRun();
  }

  // Chooses an item of a menu, moving from the item the menu opens on.
  void pick(int menu, int box, int item, int variant = 0) {
    const int count = itemCount(program, menu, box, variant);
    auto& remembered = memory_[{menu, box}];
    int from = remembered == 0 ? 1 : remembered;
    if (menu == 4 && box == 3 && program.differences().menuVariants && variant != lastVariant_) from = 1;
    const int moves = ((item - from) % count + count) % count;
    for (int i = 0; i < moves; ++i) platform.extended(menu == 1 ? key::kDown : key::kRight);
    enter();
    remembered = item;
    if (menu == 4 && box == 3) lastVariant_ = variant;
  }
  void newRun() {
    memory_.clear();
    lastVariant_ = -1;
  }
  // The gap cursor starts on gap 0 (the second end on the first end's gap).
  void gap(int moves) {
    if (moves >= 0) right(moves);
    else left(-moves);
    enter();
  }

  // ----- A pupil's moves, the same in every program -----
  // A first name, "Exercices" in the pupil's menu, then the exercise.
  void startExercise(std::string_view name, int exercise = 1) {
    firstName(name);
    pick(2, 1, 2);
    pick(5, 1, exercise);
  }
  // The empty box of the first action box, then the two gaps around the
  // group (the second counted from the first).
  void colour(int start, int end) {
    pick(4, 1, 5);
    gap(start);
    gap(end - start);
  }
  // "0" in the first action box: no group (is) left.
  void zero() { pick(4, 1, 7); }

  // ----- Checks at the moment the program next asks for a key -----
  void expectScreen(std::string_view cp437, int line) {
    const std::string text(cp437);
    platform.check([this, text, line] {
      EXPECT_TRUE(screenHas(text)) << "line " << line << ": missing \"" << cp437ToUtf8(text) << "\" on\n" << dump();
    });
  }
  void expectNotScreen(std::string_view cp437, int line) {
    const std::string text(cp437);
    platform.check([this, text, line] {
      EXPECT_FALSE(screenHas(text)) << "line " << line << ": unexpected \"" << cp437ToUtf8(text) << "\" on\n" << dump();
    });
  }
  // The characters at (row, column), as many as cp437 has.
  void expectText(int row, int column, std::string_view cp437, int line) {
    const std::string expected(cp437);
    at([this, row, column, expected, line] {
      EXPECT_EQ(cp437ToUtf8(text(row, column, expected.size())), cp437ToUtf8(expected))
          << "line " << line << ", row " << row << ", column " << column << " on\n"
          << dump();
    });
  }
  void at(std::function<void()> check) { platform.check(std::move(check)); }

  // ----- Runs -----
  // The whole program, which starts by loading the default exercises: they are
  // written first from the exercises set in the book. False when the program
  // asked for a key after the script ran out.
  bool runProgram() {
    writeDefaultExercises();
    try {
      programMain(program);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  void writeDefaultExercises() {
    const auto names = program.engine().defaultExerciseNames();
    const auto size = static_cast<std::size_t>(program.data.book.layout().exerciseSize());
    for (int e = 0; e < 4; ++e) {
      std::ofstream out(folder.path / std::string(names[static_cast<std::size_t>(e)]), std::ios::binary);
      out.write(reinterpret_cast<const char*>(program.data.book.exercise(e)), static_cast<std::streamsize>(size));
    }
  }

  // A recording run of one sentence as the exercise editor hands it over: the
  // teacher's input mode, the sentence, the instruction panel, cleared keys.
  void startRecording(int exercise, int sentence) {
    ProgramState& st = program.state();
    st.inputMode = InputMode::kTeacher;
    st.currentExercise = static_cast<uint8_t>(exercise);
    st.currentSentence = static_cast<uint8_t>(sentence);
    st.panelMode = PanelMode::kInstructions;
    st.menuMemoryReset = true;
    program.data.clearAnswerKey();
    newRun();
  }
  // The recording run; false when it asked for a key after the script ran out.
  bool runRecording() {
    try {
      runExercises(program, "MAZU");
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // ----- The screen and the data -----
  std::string text(int row, int column, std::size_t length) const {
    return platform.text(row, column, static_cast<int>(length));
  }
  bool screenHas(const std::string& text) const {
    for (int r = 0; r < kScreenRows; ++r) {
      if (platform.row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string dump() const {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) out += cp437ToUtf8(platform.row(r), true) + "\n";
    return out;
  }

  const StudentRow& row(int n) const { return program.data.results.rows[static_cast<std::size_t>(n)]; }

  ClassFolder folder;
  HeadlessPlatform platform;
  Program program;

 private:
  std::map<std::pair<int, int>, int> memory_;
  int lastVariant_ = -1;
};

#define EXPECT_SCREEN(scenario, text) (scenario).expectScreen((text), __LINE__)
#define EXPECT_NOT_SCREEN(scenario, text) (scenario).expectNotScreen((text), __LINE__)
#define EXPECT_TEXT(scenario, row, column, text) (scenario).expectText((row), (column), (text), __LINE__)

}  // namespace exo::test
