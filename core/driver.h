// The exercise driver: the exercise choice, the loop over the four sentences,
// the error counters, the result slots, the three modes and the abort key.
// The steps between are the engine's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace exo {

class Program;

// A group of words: the gaps before its first and after its last word.
struct Selection {
  uint8_t start = 0;
  uint8_t end = 0;
};

// How a run of the driver ended: as the exercises go (a pupil's "FIN", the
// end of a recording), by the abort key, or refused at its start (an empty
// exercise).
enum class RunEnd : uint8_t { kEnded, kAborted, kRefused };

// The locals of one run of the driver.
struct DriverRun {
  DriverRun(Program& p, std::string_view n) : program(p), name(n) {}
  Program& program;
  std::string name;         // written into the StudentRow; shown by the counters panel
  int box = 1;              // the action box of the current step
  int menuResult = 1;       // -1: the abort key
  int stepResult = 0;       // the key that ended the last sub-step
  Selection selection;
  bool said[2] = {false, false};  // complement k answered right on this sentence
  std::string displayForm;
  RunEnd end = RunEnd::kEnded;
};

RunEnd runExercises(Program& program, std::string_view name);
void startSentence(DriverRun& run);
void refreshPanel(DriverRun& run);

// Pieces of the steps that every engine shares.
void showBoxIfChanged(DriverRun& run, int box, int variant = 0);
// "Mémoire", "Action", "Grammaire": the key read, 0 when none was read.
int memoireItem(DriverRun& run);
int actionItem(DriverRun& run);
int grammaireItem(DriverRun& run);
// "Menu" and "Fin" of the first and last action boxes.
void menuItem(DriverRun& run);
void finItem(DriverRun& run);
// "0" in a recording run: the sentence has no further complement; the run ends.
void zeroInRecording(DriverRun& run);
// "Phrase": back to the sentence as it was; a recording run starts again.
void phraseItem(DriverRun& run, bool clearKeys = true);
// One wrong verdict: an error on the sentence and one on the exercise.
void countError(Program& program);
// After a wrong verdict, every third error on the sentence shows the worked answer.
bool workedAnswerDue(const Program& program);
// The end of an exercise (the engine's end state).
void endOfExercise(DriverRun& run);
bool recording(const Program& program);

}  // namespace exo

namespace exo {
// A complement (or subject) recorded to its end: counts it, and ends the
// recording run after the second. A second complement that starts the
// sentence (gap 0) is put first, so that the sentence counts both.
void countRecordedComplement(DriverRun& run);
}  // namespace exo
