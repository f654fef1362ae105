// The sentence record of exo-sujet: the text and one AnswerKey per subject
// group, with the place of the framed subject and its number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/data.h"

namespace exo::sujet {

struct AnswerKey {
  uint8_t groupStart;
  uint8_t groupEnd;
  uint8_t framingGap;     // gap where the framed subject goes
  uint8_t subjectPlural;  // 1 plural ("ce sont "), 0 singular ("c'est ")
};
static_assert(sizeof(AnswerKey) == 4);

struct SentenceRecord {
  uint8_t text[kTextSize];
  AnswerKey answers[2];
};
static_assert(sizeof(SentenceRecord) == 129);
static_assert(offsetof(SentenceRecord, answers) == 121);
static_assert(offsetof(SentenceRecord, answers[1]) == 125);
static_assert(sizeof(SentenceRecord) * kSentences == 516);

inline SentenceRecord& record(uint8_t* bytes) { return *reinterpret_cast<SentenceRecord*>(bytes); }
inline const SentenceRecord& record(const uint8_t* bytes) { return *reinterpret_cast<const SentenceRecord*>(bytes); }

inline void clearAnswerKey(uint8_t* bytes) {
  for (AnswerKey& key : record(bytes).answers) key = AnswerKey{0, 0, 0, 0};
}

inline constexpr RecordLayout kLayout{129, 4, &clearAnswerKey, 4};

// The four default exercise files that the program loads at start-up.
inline constexpr std::array<std::string_view, 4> kDefaultExerciseNames{
    "ZABSUJ1.EXO", "ZABSUJ2.EXO", "ZABSUJ3.EXO", "ZABSUJ4.EXO"};

}  // namespace exo::sujet
