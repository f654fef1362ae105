// What the four engines have in common, next to the sentence frame and the
// gap cursor that they share as well: the program they run in and the
// description of their program as data. Each engine adds its own steps,
// checks, recording, texts and worked answer.
#pragma once

#include <array>
#include <string_view>

#include "core/engine.h"

namespace exo {
class Program;
}

namespace exo::objet {

// A program as the common core sees it.
struct EngineProfile {
  std::string_view programName;
  const RecordLayout& layout;
  std::array<std::string_view, 4> defaultExerciseNames;
  CoreDifferences differences;
  const EngineTexts& texts;
  int endState;           // the driver state that ends an exercise
  int sentenceRowOffset;  // 1: the sentence frame stands one row lower
};

class ExerciseEngine : public Engine {
 public:
  ExerciseEngine(Program& program, const EngineProfile& profile) : program_(program), profile_(profile) {}

  std::string_view programName() const final { return profile_.programName; }
  const RecordLayout& layout() const final { return profile_.layout; }
  std::array<std::string_view, 4> defaultExerciseNames() const final { return profile_.defaultExerciseNames; }
  const CoreDifferences& differences() const final { return profile_.differences; }
  const EngineTexts& texts() const final { return profile_.texts; }
  int sentenceRowOffset() const final { return profile_.sentenceRowOffset; }
  int endState() const final { return profile_.endState; }

 protected:
  Program& program_;

 private:
  const EngineProfile& profile_;
};

}  // namespace exo::objet
