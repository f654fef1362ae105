// The sentence record of exo-phrase: the text and one AnswerKey per sentence
// complement, with the places to which it may be moved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/data.h"

namespace exo::phrase {

inline constexpr uint8_t kNoPlace = 255;

struct AnswerKey {
  uint8_t groupStart;
  uint8_t groupEnd;
  uint8_t movePlaces[4];  // in the order the teacher moved it; 255 is empty
  uint8_t reserved;       // never written: it keeps what the file held
};
static_assert(sizeof(AnswerKey) == 7);
static_assert(offsetof(AnswerKey, movePlaces) == 2);
static_assert(offsetof(AnswerKey, reserved) == 6);

struct SentenceRecord {
  uint8_t text[kTextSize];
  AnswerKey answers[2];
};
static_assert(sizeof(SentenceRecord) == 135);
static_assert(offsetof(SentenceRecord, answers) == 121);
static_assert(offsetof(SentenceRecord, answers[1]) == 128);
static_assert(sizeof(SentenceRecord) * kSentences == 540);

inline SentenceRecord& record(uint8_t* bytes) { return *reinterpret_cast<SentenceRecord*>(bytes); }
inline const SentenceRecord& record(const uint8_t* bytes) { return *reinterpret_cast<const SentenceRecord*>(bytes); }

inline void clearAnswerKey(uint8_t* bytes) {
  for (AnswerKey& key : record(bytes).answers) {
    key.groupStart = key.groupEnd = 0;
    for (uint8_t& place : key.movePlaces) place = kNoPlace;
  }
}

inline constexpr RecordLayout kLayout{135, 7, &clearAnswerKey, 6};

// The four default exercise files that the program loads at start-up.
inline constexpr std::array<std::string_view, 4> kDefaultExerciseNames{
    "ZABCOP1.EXO", "ZABCOP2.EXO", "ZABCOP3.EXO", "ZABCOP4.EXO"};

}  // namespace exo::phrase
