// The sentence record of exo-objet: the text and one AnswerKey per object
// complement, as the teacher recorded it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/data.h"

namespace exo::objet {

struct AnswerKey {
  uint8_t groupStart;      // gap before the complement's first word
  uint8_t groupEnd;        // gap after its last word
  uint8_t pronounGap;      // gap where the pronoun goes
  uint8_t complementKind;  // 1 C.O.D., 2 C.O.I.
  uint8_t pronounChoice;   // position in the pronoun box of that kind
  uint8_t correctionGap;   // gap before the word whose form changes
  uint8_t correctedWord[18];
};
static_assert(sizeof(AnswerKey) == 24);
static_assert(offsetof(AnswerKey, correctedWord) == 6);

struct SentenceRecord {
  uint8_t text[kTextSize];
  AnswerKey answers[2];
};
static_assert(sizeof(SentenceRecord) == 169);
static_assert(offsetof(SentenceRecord, answers) == 121);
static_assert(offsetof(SentenceRecord, answers[1]) == 145);
static_assert(sizeof(SentenceRecord) * kSentences == 676);

inline SentenceRecord& record(uint8_t* bytes) { return *reinterpret_cast<SentenceRecord*>(bytes); }
inline const SentenceRecord& record(const uint8_t* bytes) { return *reinterpret_cast<const SentenceRecord*>(bytes); }

// Six one-byte fields 0 and an empty corrected word in both keys; the other
// bytes of the word stay as they are.
inline void clearAnswerKey(uint8_t* bytes) {
  for (AnswerKey& key : record(bytes).answers) {
    key.groupStart = key.groupEnd = key.pronounGap = key.complementKind = key.pronounChoice = key.correctionGap = 0;
    key.correctedWord[0] = 0;
  }
}

inline constexpr RecordLayout kLayout{169, 24, &clearAnswerKey, 24};

// The four default exercise files that the program loads at start-up.
inline constexpr std::array<std::string_view, 4> kDefaultExerciseNames{
    "ZABCOB1.EXO", "ZABCOB2.EXO", "ZABCOB3.EXO", "ZABCOB4.EXO"};

}  // namespace exo::objet
