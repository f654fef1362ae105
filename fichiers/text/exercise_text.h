// The readable text form of an exercise file, for teachers: each sentence
// with its groups (object complements, sentence complements or subjects)
// written as the words themselves, and every place written with words
// ("devant a", "au début", "à la fin", "à sa place") rather than gap numbers.
// The same form is read back into the file's bytes; the default exercises of
// the four programs are kept in it (exercises/*.txt).
//
//   exercice 1
//   phrase 1 : maman a donné la poupée à ma soeur
//     C.O.D. : la poupée
//       pronom : l'
//       place : devant a
//       correction : donné devient donnée
//
// Texts here are UTF-8 when they face the teacher (the text form, the
// messages) and CP437 inside the model (Sentence::text, Group::correctedWord).
//
// The programs and the checks are in exercise_text.cpp, the text form is read
// in read_text.cpp and written in write_text.cpp, the file's bytes are in
// exercise_file.cpp; places.h has the words and places that reading and
// writing share.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data.h"

namespace exo::tool {

enum class ProgramKind { Objet, Phrase, Pronom, Sujet };

struct ProgramInfo {
  ProgramKind kind;
  std::string_view name;  // "exo-objet"
  RecordLayout layout;
  std::array<std::string_view, 4> defaultNames;
  // The program's exercise editor leaves a space typed before a comma where
  // it is (exo-sujet); the others put it after the comma.
  bool keepsSpaceBeforeComma = false;
  int exerciseSize() const { return layout.exerciseSize(); }
};

// "objet", "exo-objet", "exo-pronom2"... (letter case ignored); null for
// any other name.
const ProgramInfo* findProgram(std::string_view name);
const ProgramInfo& programInfo(ProgramKind kind);
std::span<const ProgramInfo> allPrograms();

inline constexpr int kNoPlace = 255;  // an empty entry of exo-phrase's movePlaces
// A part of a text source that could not be read (and was reported): the
// checks leave it alone.
inline constexpr int kUnresolved = -2;

// One recorded group (one AnswerKey). Only the fields of its program matter.
struct Group {
  int start = 0, end = 0;       // the gaps around its words
  int kind = 0;                 // exo-objet: 1 C.O.D., 2 C.O.I.
  int pronoun = -1;             // exo-objet: position in its pronoun box; exo-pronom: 1 je .. 8 elles
  int place = -1;               // exo-objet, exo-pronom: pronounGap; exo-sujet: framingGap
  int plural = -1;              // exo-sujet: subjectPlural
  int correctionGap = 0;        // exo-objet, when correctedWord is not empty
  std::string correctedWord;    // exo-objet, CP437
  std::vector<int> moves;       // exo-phrase: movePlaces in order, kNoPlace for an empty entry
  // Where each part was written in a text source (0 when read from a file).
  int line = 0, pronounLine = 0, placeLine = 0, pluralLine = 0, correctionLine = 0;
  std::vector<int> moveLines;
};

struct Sentence {
  std::string text;  // CP437; empty: a sentence never written
  std::vector<Group> groups;
  int line = 0;
};

struct Exercise {
  std::array<Sentence, 4> sentences;
  int line = 0;
};

// A fault in a text source or a file: its line in the text (0 for a file,
// whose message names the sentence) and what is wrong, in UTF-8.
struct Problem {
  int line = 0;
  std::string message;
};

// The rules that the programs rely on, for one sentence: a text that the
// exercise editor can leave (at most 120 characters of code page 437, single
// spaces, none at the end, no full stop, words of at most 29 characters and
// the spaces before commas as the program's editor moves them), at most two
// groups, the group that starts the sentence first, every group and place
// within the sentence and reachable by a pupil, values that the program's
// boxes offer. `where` prefixes the messages of a sentence read from a file.
std::vector<Problem> checkSentence(const ProgramInfo& program, const Sentence& sentence,
                                   std::string_view where = {});

// The text source: any number of exercises, each introduced by a line
// "exercice N" (a text with a single exercise may leave it out). Problems
// are given with their lines; the exercises are usable only when there are none.
struct ParsedText {
  std::vector<Exercise> exercises;
  std::vector<Problem> problems;
};
ParsedText parseText(const ProgramInfo& program, std::string_view utf8);

// The bytes of an exercise file (assumes a checked exercise). Bytes that no
// program reads (behind a text's end, exo-phrase's reserved byte) are 0.
std::vector<uint8_t> encodeExercise(const ProgramInfo& program, const Exercise& exercise);

// An exercise file's bytes (exactly the program's size) in readable terms,
// with the problems that checkSentence finds (and keys that cannot be told
// in words), each naming its sentence.
Exercise decodeExercise(const ProgramInfo& program, std::span<const uint8_t> bytes, std::vector<Problem>& problems);

// The text form of one exercise, headed "exercice N" and, when given, a
// comment naming its file; each group is followed by comments showing the
// sentence that the program builds from the answer.
std::string showExercise(const ProgramInfo& program, const Exercise& exercise, int number,
                         std::string_view fileName = {});

// The sentences that the program shows for a group's recorded answer, as on
// the screen (first letter a capital, " ." at the end), in CP437: the
// pronominalised sentence, each moved sentence, or the framed sentence.
std::vector<std::string> answerPreviews(const ProgramInfo& program, const Sentence& sentence, const Group& group);

}  // namespace exo::tool
