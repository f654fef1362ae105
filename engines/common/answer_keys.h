// The two AnswerKeys of a sentence record, as every engine checks them and
// records into them; each engine's key has its own fields past the group.
#pragma once

#include <cstdint>

#include "core/driver.h"

namespace exo::common {

// The key that a teacher's run records into: the first while none is done,
// then the second; none once both are recorded.
template <class Key>
Key* keyToRecord(Key (&answers)[2], int done) {
  return done < 2 ? &answers[done] : nullptr;
}

template <class Key>
void recordGroupInto(Key* key, const Selection& selection) {
  if (key == nullptr) return;
  key->groupStart = selection.start;
  key->groupEnd = selection.end;
}

// 1 or 2: the complement whose group is the selection (the second is tested
// last and wins when both hold it); 0 for none.
template <class Key>
int matchGroup(const Key (&answers)[2], const Selection& selection) {
  int match = 0;
  for (int k = 1; k <= 2; ++k) {
    if (selection.start == answers[k - 1].groupStart && selection.end == answers[k - 1].groupEnd) match = k;
  }
  return match;
}

// The verdict of a step that goes on from the verdict of the step before: the
// same complement (1 or 2) when the value is the one its key holds, else 0.
template <class Key>
int matchKey(const Key (&answers)[2], int match, uint8_t Key::*field, int value) {
  return (match == 1 || match == 2) && value == answers[match - 1].*field ? match : 0;
}

}  // namespace exo::common
