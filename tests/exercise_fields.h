// What the programs read of an exercise file, field by field, for comparing
// two files that the programs use alike (the tests of exo-fichiers and its
// fuzzer): each text up to its end, and the fields of each key that counts
// (the first when its groupEnd is not 0, the second when one of its gaps is
// not 0; a corrected word and its gap only when the word is not empty).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/data.h"
#include "engines/objet/records.h"
#include "engines/phrase/records.h"
#include "fichiers/text/exercise_text.h"

namespace exo::test {

inline std::vector<int> fieldsRead(tool::ProgramKind kind, const std::vector<uint8_t>& bytes) {
  const tool::ProgramInfo& info = tool::programInfo(kind);
  std::vector<int> fields;
  for (int s = 0; s < kSentences; ++s) {
    const uint8_t* record = bytes.data() + s * info.layout.recordSize;
    for (const char c : fieldText(record, kTextSize)) fields.push_back(static_cast<uint8_t>(c));
    fields.push_back(-1);
    for (int k = 0; k < 2; ++k) {
      const uint8_t* key = record + kTextSize + k * info.layout.keySize;
      if (k == 0 ? key[1] == 0 : key[0] == 0 && key[1] == 0) continue;
      fields.push_back(-2 - k);
      switch (kind) {
        case tool::ProgramKind::Objet: {
          const auto& a = objet::record(record).answers[k];
          fields.insert(fields.end(), {a.groupStart, a.groupEnd, a.pronounGap, a.complementKind, a.pronounChoice});
          const std::string_view word = fieldText(a.correctedWord, sizeof a.correctedWord);
          if (!word.empty()) fields.push_back(a.correctionGap);
          for (const char c : word) fields.push_back(static_cast<uint8_t>(c));
          break;
        }
        case tool::ProgramKind::Phrase: {
          const auto& a = phrase::record(record).answers[k];
          fields.insert(fields.end(), {a.groupStart, a.groupEnd, a.movePlaces[0], a.movePlaces[1], a.movePlaces[2],
                                       a.movePlaces[3]});
          break;
        }
        default: fields.insert(fields.end(), key, key + 4); break;
      }
    }
  }
  return fields;
}

}  // namespace exo::test
