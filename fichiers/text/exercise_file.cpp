// The bytes of an exercise file: each sentence's record and its two AnswerKeys.
#include "fichiers/text/exercise_text.h"

#include "engines/objet/records.h"
#include "engines/phrase/records.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"

namespace exo::tool {

// Lays the sentences out at fixed steps of recordSize in a zeroed buffer and fills each record in
// place through the program's own record type. Nothing is checked here: the values are expected to
// have passed checkSentence, and decodeExercise reads the same fields back.
std::vector<uint8_t> encodeExercise(const ProgramInfo& program, const Exercise& exercise) {
  const int size = program.layout.recordSize;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(program.exerciseSize()), 0);
  for (int s = 0; s < kSentences; ++s) {
    const Sentence& sentence = exercise.sentences[static_cast<std::size_t>(s)];
    uint8_t* record = bytes.data() + s * size;
    if (sentence.text.empty()) continue;  // a sentence never written: all zero, as in a new exercise
    setFieldText(record, kTextSize, sentence.text);
    // Comes before the groups are written, so that a key without a group, or a field that a group
    // leaves out, keeps the layout's cleared value.
    program.layout.clearAnswerKey(record);
    // A record has room for two keys; further groups are not written.
    for (std::size_t k = 0; k < sentence.groups.size() && k < 2; ++k) {
      const Group& g = sentence.groups[k];
      // Keeps the low eight bits only, so a place of -1 is stored as 255.
      const auto b = [](int v) { return static_cast<uint8_t>(v); };
      switch (program.kind) {
        case ProgramKind::Objet: {
          objet::AnswerKey& key = objet::record(record).answers[k];
          key.groupStart = b(g.start);
          key.groupEnd = b(g.end);
          key.pronounGap = b(g.place);
          key.complementKind = b(g.kind);
          key.pronounChoice = b(g.pronoun);
          // The gap means something only with a word, so both are written together or not at all;
          // decodeKey applies the same condition.
          if (!g.correctedWord.empty()) {
            key.correctionGap = b(g.correctionGap);
            setFieldText(key.correctedWord, sizeof key.correctedWord, g.correctedWord);
          }
          break;
        }
        case ProgramKind::Phrase: {
          phrase::AnswerKey& key = phrase::record(record).answers[k];
          key.groupStart = b(g.start);
          key.groupEnd = b(g.end);
          for (std::size_t j = 0; j < g.moves.size() && j < 4; ++j) key.movePlaces[j] = b(g.moves[j]);
          break;
        }
        case ProgramKind::Pronom: {
          pronom::AnswerKey& key = pronom::record(record).answers[k];
          // The values are given by position and must follow the order of the key's fields: here
          // the pronoun comes before the place.
          key = pronom::AnswerKey{b(g.start), b(g.end), b(g.pronoun), b(g.place)};
          break;
        }
        case ProgramKind::Sujet: {
          sujet::AnswerKey& key = sujet::record(record).answers[k];
          key = sujet::AnswerKey{b(g.start), b(g.end), b(g.place), b(g.plural)};
          break;
        }
      }
    }
  }
  return bytes;
}

namespace {

// Copies one key as stored, without judging it: an empty key gives a group too, and the caller
// decides whether it counts. Fields that the program doesn't use keep the defaults of Group.
Group decodeKey(const ProgramInfo& program, const uint8_t* record, int k) {
  Group g;
  switch (program.kind) {
    case ProgramKind::Objet: {
      const objet::AnswerKey& key = objet::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      g.place = key.pronounGap;
      g.kind = key.complementKind;
      g.pronoun = key.pronounChoice;
      g.correctedWord = std::string(fieldText(key.correctedWord, sizeof key.correctedWord));
      if (!g.correctedWord.empty()) g.correctionGap = key.correctionGap;
      break;
    }
    case ProgramKind::Phrase: {
      const phrase::AnswerKey& key = phrase::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      // Unused entries at the end are then dropped, so 5, 9, kNoPlace, kNoPlace becomes 5, 9. One
      // entry is kept even when it is kNoPlace, which lets checkPhrase report a group without any
      // place; a kNoPlace between two places stays too.
      g.moves.assign(std::begin(key.movePlaces), std::end(key.movePlaces));
      while (g.moves.size() > 1 && g.moves.back() == kNoPlace) g.moves.pop_back();
      break;
    }
    case ProgramKind::Pronom: {
      const pronom::AnswerKey& key = pronom::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      g.pronoun = key.pronounChoice;
      g.place = key.pronounGap;
      break;
    }
    case ProgramKind::Sujet: {
      const sujet::AnswerKey& key = sujet::record(record).answers[k];
      g.start = key.groupStart;
      g.end = key.groupEnd;
      g.place = key.framingGap;
      g.plural = key.subjectPlural;
      break;
    }
  }
  return g;
}

}  // namespace

// Faults are added to problems and never stop the reading, so an exercise is returned in every
// case. The bytes must cover kSentences records.
Exercise decodeExercise(const ProgramInfo& program, std::span<const uint8_t> bytes, std::vector<Problem>& problems) {
  Exercise exercise;
  for (int s = 0; s < kSentences; ++s) {
    const uint8_t* record = bytes.data() + s * program.layout.recordSize;
    Sentence& sentence = exercise.sentences[static_cast<std::size_t>(s)];
    const std::string where = "phrase " + std::to_string(s + 1);
    sentence.text = std::string(fieldText(record, kTextSize));
    // The first key counts when its groupEnd is not 0; the second when its
    // groupStart is not 0. A key whose two gaps are 0 holds nothing.
    const Group first = decodeKey(program, record, 0);
    const Group second = decodeKey(program, record, 1);
    // Either gap is enough, because a group that starts the sentence has a start of 0: gaps 0 and
    // 2 are a real group.
    const bool hasFirst = first.start != 0 || first.end != 0;
    const bool hasSecond = second.start != 0 || second.end != 0;
    if (hasFirst) sentence.groups.push_back(first);
    if (hasSecond) {
      if (!hasFirst) {
        problems.push_back(Problem{0, where + " : la première clé est vide et la seconde ne l'est pas : le programme ne " +
                                          "compte alors aucun groupe (enregistrez la phrase à nouveau)"});
      } else {
        sentence.groups.push_back(second);
      }
    }
    if (sentence.text.empty() && !sentence.groups.empty()) {
      problems.push_back(Problem{0, where + " : la phrase est vide mais sa clé ne l'est pas"});
      // The groups are dropped and the check skipped, since checkSentence would report the same
      // fault a second time.
      sentence.groups.clear();
      continue;
    }
    // Applies the rules that a sentence read from a text must keep, with the sentence's number at
    // the head of the messages.
    for (Problem& p : checkSentence(program, sentence, where)) problems.push_back(std::move(p));
  }
  return exercise;
}
}  // namespace exo::tool
