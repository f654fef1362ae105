// What an exercise engine gives the common core: its record layout, its
// screens' tables and texts, the steps of the exercise driver, and the short
// list of points where its program's core differs from exo-objet's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/data.h"
#include "core/screen.h"

namespace exo {

class Program;
struct DriverRun;

// The declared differences of the common core between the programs.
struct CoreDifferences {
  // The line editor takes Ctrl+B (code 2) as a second abort key.
  bool ctrlBAborts = false;
  // How a message box reads the key that closes it.
  enum class MessageKey : uint8_t { Keyboard, KeyReader, FlushThenKeyReader };
  MessageKey messageBoxKey = MessageKey::Keyboard;
  // Menu 4, box 3 has two variants (the pronoun boxes of the two kinds) with
  // their own moves, and the menu memory is 29 x 4; otherwise there is no
  // variant and the memory is 19 x 5.
  bool menuVariants = true;
  // The pupil's "Explications" and "Grammaire" wait for one key after the
  // explanation screen (whose page does not wait itself).
  bool keyAfterExplanations = false;
  // The exercise editor moves a space standing before a comma behind it.
  bool editorMovesCommaSpace = true;
};

// One action box of menu 4: the entries of the exercise screen table that it
// draws, and the entry of each of its items.
struct ActionBox {
  std::span<const uint8_t> entries;
  std::span<const uint8_t> itemEntries;  // item n (from 1) is itemEntries[n - 1]
  int itemCount() const { return static_cast<int>(itemEntries.size()); }
};

// A verdict message: one or two lines at their screen row and column.
struct VerdictText {
  uint8_t row = 0, column = 0;
  std::string_view text;
  std::string_view secondLine;  // empty for a one-line message
};

// The help screen of "Mémoire": its window and its name/explanation lines.
struct HelpScreen {
  int left = 0, top = 0, width = 0, height = 0;
  int nameColumn = 2, explanationColumn = 17;
  std::span<const std::string_view> names;
  std::span<const std::string_view> explanations;
};

// The instruction panel: the common first line and, per state, the window's
// column and the second line.
struct Instruction {
  uint8_t column = 0;
  std::string_view text;
};

struct EngineTexts {
  std::span<const PositionedText> screenTable;  // from entry 1; entry 0 is never drawn
  std::string_view instructionFirstLine;
  std::span<const Instruction> instructions;    // states 1 to n
  HelpScreen help;
  std::span<const VerdictText> verdicts;        // by message number (entry 0 unused)
  std::array<std::string_view, 2> emptyExerciseMessage;  // message box 5
};

class Engine {
 public:
  virtual ~Engine() = default;

  virtual std::string_view programName() const = 0;
  virtual const RecordLayout& layout() const = 0;
  virtual std::array<std::string_view, 4> defaultExerciseNames() const = 0;
  virtual const CoreDifferences& differences() const = 0;
  virtual const EngineTexts& texts() const = 0;
  // Menu 4: the action box and, in exo-objet's pronoun box, its variant.
  virtual const ActionBox& actionBox(int box, int variant) const = 0;
  // Rows of the sentence frame are one lower in every program but exo-objet.
  virtual int sentenceRowOffset() const { return 0; }
  // The driver state that ends an exercise (7, 8 or 6).
  virtual int endState() const = 0;
  // The monochrome scheme rows that this program has of its own.
  virtual void adjustSchemes(Screen&) const {}

  // Driver hooks; every engine is created for one Program.
  virtual void beginRun(DriverRun&) {}
  virtual void startSentence(DriverRun&) {}
  virtual void step(DriverRun& run) = 0;
  // The explanation screens; the last key read (0 when they read none).
  virtual int showExplanations() = 0;
  // The worked answer of a display form; the last key read.
  virtual int showWorkedAnswer(const std::string& displayForm) = 0;
};

}  // namespace exo
