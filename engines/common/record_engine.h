// The engines' common base over a program's own sentence record: the record
// of the current sentence, the AnswerKey that a teacher's run records into,
// a value recorded into it or checked against the keys, and the group
// recorded and checked as every program does.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/program.h"
#include "engines/common/answer_keys.h"
#include "engines/common/exercise_engine.h"

namespace exo::common {

// Record: the program's SentenceRecord, with its two AnswerKeys in answers;
// recordOf: the program's view of a record's bytes.
template <class Record, Record& (*recordOf)(uint8_t*)>
class RecordEngine : public ExerciseEngine {
 public:
  using ExerciseEngine::ExerciseEngine;

 protected:
  using Key = std::remove_extent_t<decltype(Record::answers)>;

  Record& current() { return recordOf(program_.data.currentRecord()); }
  // The key being recorded, or none once two are recorded.
  Key* recordedKey() { return keyToRecord(current().answers, program_.state().complementsDone); }
  // One value of the key being recorded (nothing once two are recorded).
  void recordInKey(uint8_t Key::*field, int value) {
    if (Key* key = recordedKey()) key->*field = static_cast<uint8_t>(value);
  }
  // The verdict of a step that goes on from match, the verdict of the step
  // before: match when the value is the one its key holds, else 0.
  int checkKey(uint8_t Key::*field, int match, int value) {
    return matchKey(current().answers, match, field, value);
  }

  void recordGroup(const Selection& selection) override { recordGroupInto(recordedKey(), selection); }
  int checkGroup(const Selection& selection) override { return matchGroup(current().answers, selection); }
};

}  // namespace exo::common
