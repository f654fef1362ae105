// What the key, menu and editor tests share: a program on the headless
// platform, and an engine with the common core of exo-phrase, exo-pronom and
// exo-sujet (Ctrl+B aborts the editor, message boxes read their key through
// the key reader, the menus have no variant).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/program.h"
#include "engines/objet/objet.h"
#include "engines/objet/records.h"
#include "engines/objet/screens.h"
#include "platform/headless/headless.h"

namespace exo::test {

template <CoreDifferences::MessageKey MessageKey>
class OtherCoreEngine : public Engine {
 public:
  std::string_view programName() const override { return "other-core"; }
  const RecordLayout& layout() const override { return objet::kLayout; }
  std::array<std::string_view, 4> defaultExerciseNames() const override { return {"A.EXO", "B.EXO", "C.EXO", "D.EXO"}; }
  const CoreDifferences& differences() const override {
    static const CoreDifferences kDifferences{.ctrlBAborts = true, .messageBoxKey = MessageKey, .menuVariants = false};
    return kDifferences;
  }
  const EngineTexts& texts() const override { return objet::texts(); }
  // Without a variant the pronoun box shows entries 17 to 28 and its items are entries 1 to 12.
  const ActionBox& actionBox(int box, int) const override { return objet::actionBox(box, 0); }
  int endState() const override { return 7; }
  void step(DriverRun&) override {}
  int showExplanations() override { return 0; }
  int showWorkedAnswer(const std::string&) override { return 0; }
};

template <CoreDifferences::MessageKey MessageKey = CoreDifferences::MessageKey::KeyReader>
std::unique_ptr<Engine> makeOtherCoreEngine(Program&) {
  return std::make_unique<OtherCoreEngine<MessageKey>>();
}

struct TestProgram {
  explicit TestProgram(EngineFactory make = objet::makeEngine) : program(platform, make) {}

  void arrows(std::initializer_list<uint8_t> scanCodes) {
    for (const uint8_t scan : scanCodes) platform.extended(scan);
  }
  uint8_t attr(int row, int column) const { return platform.cell(row, column).attr; }
  uint8_t ch(int row, int column) const { return platform.cell(row, column).ch; }
  std::vector<uint8_t> logStart(std::size_t n) const {
    return {program.data.log.bytes.begin(), program.data.log.bytes.begin() + static_cast<std::ptrdiff_t>(n)};
  }
  ProgramState& state() { return program.state(); }

  HeadlessPlatform platform;
  Program program;
};

}  // namespace exo::test
