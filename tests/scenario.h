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
#include "platform/headless/key_script.h"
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

class Scenario : public KeyScript {
 public:
  explicit Scenario(EngineFactory make = objet::makeEngine, bool colour = true)
      : KeyScript(platform, program),
        platform(colour),
        program(platform, make, Settings{"MAZU", folder.path, state.path / "secours"}) {}

  // ----- Keys (the scripted moves are KeyScript's) -----
  // What a terminal sends for the keys typed (UTF-8 text, escape sequences),
  // turned into key codes as the terminal platform turns it.
  // The keys are taken as they come, as a program that waits for each one
  // takes them: the decoder's type-ahead never fills.
  void typeOnTerminal(std::string_view bytes) {
    KeyDecoder decoder;
    const auto take = [&] {
      for (;;) {
        for (int n = decoder.takeRefusals(); n > 0; --n) platform.refusedKey();
        if (!decoder.ready()) break;
        const uint8_t code = decoder.pop();
        platform.key(code, decoder.partsLeft());
      }
    };
    for (const char byte : bytes) {
      decoder.feed(static_cast<uint8_t>(byte));
      take();
    }
    decoder.expire();
    take();
  }
  // The terminal goes away (SIGHUP) or a request to stop comes (SIGTERM...)
  // while the program waits for its next key.
  void hangUpAt(int signal, std::string where = HeadlessPlatform::place(__builtin_FILE(), __builtin_LINE())) {
    platform.hangUp(signal, std::move(where));
  }

  // ----- Checks at the moment the program next asks for a key -----
  void expectScreen(std::string_view cp437, int line) {
    const std::string text(cp437);
    platform.check(
        [this, text, line] {
          EXPECT_TRUE(screenHas(text)) << "line " << line << ": missing \"" << cp437ToUtf8(text) << "\" on\n" << dump();
        },
        lineOf(line));
  }
  void expectNotScreen(std::string_view cp437, int line) {
    const std::string text(cp437);
    platform.check(
        [this, text, line] {
          EXPECT_FALSE(screenHas(text)) << "line " << line << ": unexpected \"" << cp437ToUtf8(text) << "\" on\n" << dump();
        },
        lineOf(line));
  }
  // The characters at (row, column), as many as cp437 has.
  void expectText(int row, int column, std::string_view cp437, int line) {
    const std::string expected(cp437);
    platform.check(
        [this, row, column, expected, line] {
          EXPECT_EQ(cp437ToUtf8(text(row, column, expected.size())), cp437ToUtf8(expected))
              << "line " << line << ", row " << row << ", column " << column << " on\n"
              << dump();
        },
        lineOf(line));
  }
  void at(std::function<void()> check, std::string where = HeadlessPlatform::place(__builtin_FILE(), __builtin_LINE())) {
    platform.check(std::move(check), std::move(where));
  }

  // The test's line, as a check that never ran is named.
  static std::string lineOf(int line) { return "the check of line " + std::to_string(line); }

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

  const StudentRow& row(int n) const { return program.data.results.rows[static_cast<std::size_t>(n)]; }

  ClassFolder folder;
  ClassFolder state;  // the user's state folder, where the rescue folder is made
  HeadlessPlatform platform;
  Program program;
};

#define EXPECT_SCREEN(scenario, text) (scenario).expectScreen((text), __LINE__)
#define EXPECT_NOT_SCREEN(scenario, text) (scenario).expectNotScreen((text), __LINE__)
#define EXPECT_TEXT(scenario, row, column, text) (scenario).expectText((row), (column), (text), __LINE__)

}  // namespace exo::test
