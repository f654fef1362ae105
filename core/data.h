// The in-memory data model: the ExerciseBook (four exercises of four sentence
// records), the ResultsTable (eight pupils' rows), the WorkLog (the keys of the
// last pupil's turn) and the shared program state. The blocks are also the
// data files, so their layouts are fixed byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace exo {

inline constexpr int kExercises = 4;
inline constexpr int kSentences = 4;
inline constexpr int kTextSize = 121;        // 120 characters and the NUL
inline constexpr int kMaxTextLength = 120;
inline constexpr int kMaxRecordSize = 169;   // the largest SentenceRecord (exo-objet)
inline constexpr int kFirstNameSize = 17;    // 16 characters and the NUL

// Little-endian 16-bit words stored in byte fields.
inline uint16_t readWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void writeWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The text of a record's 121-byte text field, cut at its NUL or at 120 characters.
std::string_view fieldText(const uint8_t* field, std::size_t size);
// Copies a text into a NUL-terminated field of size bytes (cut to size - 1).
void setFieldText(uint8_t* field, std::size_t size, std::string_view text);

// What differs between the programs' sentence records: their size, the size of
// one AnswerKey (the two keys follow the text), and how a key is cleared.
struct RecordLayout {
  int recordSize = 169;
  int keySize = 24;
  void (*clearAnswerKey)(uint8_t* record) = nullptr;
  int keyDataSize = 24;  // the bytes of a key that the program writes (a reserved byte stays)
  int exerciseSize() const { return recordSize * kSentences; }
};

// The four exercises as one block of bytes; record (e, s) lies at byte
// exerciseSize x e + recordSize x s.
class ExerciseBook {
 public:
  explicit ExerciseBook(const RecordLayout& layout) : layout_(layout) {}
  const RecordLayout& layout() const { return layout_; }
  uint8_t* sentenceRecord(int e, int s) { return bytes_.data() + offset(e, s); }
  const uint8_t* sentenceRecord(int e, int s) const { return bytes_.data() + offset(e, s); }
  uint8_t* exercise(int e) { return sentenceRecord(e, 0); }
  const uint8_t* exercise(int e) const { return sentenceRecord(e, 0); }
  std::string_view text(int e, int s) const { return fieldText(sentenceRecord(e, s), kTextSize); }
  uint8_t* bytes() { return bytes_.data(); }
  std::size_t size() const { return static_cast<std::size_t>(layout_.exerciseSize() * kExercises); }

  // The file an exercise was last loaded from or saved to (CP437; at start
  // its default file's name), and its bytes then: an exercise whose bytes
  // differ from them has been changed since (the editor, a recording run)
  // and is saved before the program ends.
  void markSaved(int e, std::string_view fileName);
  void setFileName(int e, std::string_view fileName) { fileNames_[static_cast<std::size_t>(e & 3)] = fileName; }
  const std::string& fileName(int e) const { return fileNames_[static_cast<std::size_t>(e & 3)]; }
  bool changedSinceSaved(int e) const;

 private:
  std::size_t offset(int e, int s) const {
    return static_cast<std::size_t>(layout_.exerciseSize() * (e & 3) + layout_.recordSize * (s & 3));
  }
  using Bytes = std::array<uint8_t, static_cast<std::size_t>(kMaxRecordSize * kSentences * kExercises)>;
  RecordLayout layout_;
  Bytes bytes_{};
  Bytes savedBytes_{};
  std::array<std::string, kExercises> fileNames_;
};

// One pupil's results: up to four exercises of a turn, one slot each.
struct StudentRow {
  uint8_t firstName[kFirstNameSize];
  uint8_t slotExercise[4];   // 0 to 3, or kEmptySlot
  uint8_t slotFinished[4];   // 1 finished, 0 left before its end
  uint8_t slotErrors[8];     // four unsigned 16-bit little-endian words

  static constexpr uint8_t kEmptySlot = 50;  // the character "2"
  uint16_t errors(int slot) const { return readWord(&slotErrors[slot * 2]); }
  void setErrors(int slot, uint16_t n) { writeWord(&slotErrors[slot * 2], n); }
  std::string_view name() const { return fieldText(firstName, kFirstNameSize); }
  bool inUse() const { return slotExercise[0] != kEmptySlot; }
  void reset();
};
static_assert(sizeof(StudentRow) == 33);
static_assert(offsetof(StudentRow, slotExercise) == 17);
static_assert(offsetof(StudentRow, slotFinished) == 21);
static_assert(offsetof(StudentRow, slotErrors) == 25);

inline constexpr int kResultRows = 8;
inline constexpr int kResultsFileSize = 272;

struct ResultsTable {
  std::array<StudentRow, kResultRows> rows{};
  int resultsRowCount = 0;  // rows in use; the row that the next turn fills
  // The rows in which a result was recorded since the table was last saved,
  // loaded or emptied: the program saves them before it ends, and before a
  // load replaces them; the others are in a file already, or unused.
  std::array<bool, kResultRows> recordedSinceSaved{};

  ResultsTable() { resetResults(); }
  void resetResults();
  bool full() const { return resultsRowCount >= kResultRows; }
  bool anyRecorded() const;
  void markSaved() { recordedSinceSaved.fill(false); }
  // The rows recorded since the table was last saved, loaded or emptied, in
  // table order from the first row on, the other rows reset: what a save
  // writes that must not write a row again that is in a file already.
  std::array<StudentRow, kResultRows> recordedRows() const;
  // The last of those rows; nullptr when there is none.
  const StudentRow* lastRecordedRow() const;
};
static_assert(sizeof(StudentRow) * kResultRows + 8 == kResultsFileSize);

inline constexpr int kWorkLogSize = 2000;
inline constexpr uint8_t kLogEnd = 0xFF;

struct WorkLog {
  std::array<uint8_t, kWorkLogSize> bytes{};
  WorkLog() { resetWorkLog(); }
  void resetWorkLog() { bytes.fill(kLogEnd); }
  bool empty() const { return bytes[0] == kLogEnd; }
};

// Whose keys the key reader hands out: a live pupil's (logged), the last
// pupil's from the work log (a replay), or the teacher's (not logged; the
// driver records answers instead of checking them).
enum class InputMode : uint8_t { kLive = 0, kReplay = 1, kTeacher = 2 };
// How the driver's step loop goes on after a step.
enum class DriverExit : uint8_t { kGoOn = 0, kBackToChoice = 1, kLeave = 2 };
// Whether the login loop runs the driver (or a pupil's turn) when the teacher
// menu returns.
enum class RunRequest : uint8_t { kNone = 0, kRun = 1 };
// What the panel over the sentence shows: the counters or the instructions.
enum class PanelMode : uint8_t { kCounters = 1, kInstructions = 2 };
// Whether the sentence at currentSentence is to be started before the next
// step (a new sentence) or the current one goes on.
enum class LoadSentence : uint8_t { kGoingOn = 0, kStart = 1 };
// The menus of the menu selection, by the number under which each keeps its
// remembered item (menuMemory is indexed menu x 4 + box, or x 5).
enum class Menu : uint8_t {
  kNone = 0,             // the highlight state before any menu is drawn
  kTeacher = 1,          // the teacher menu's fourteen commands
  kPupil = 2,            // "Explications" / "Exercices" at the start of a turn
  kActionBoxes = 4,      // the action boxes of an exercise, boxes 1 to 4
  kExerciseChoice = 5,   // "Exercice 1" to "Exercice 4" and "FIN"
  kPrint = 13,           // the print menu
  kSelectorChoice = 18,  // the file selector's "CONFIRMER" / "ANNULER"
};

// The shared state of one program run.
struct ProgramState {
  uint8_t currentExercise = 0;
  uint8_t currentSentence = 0;
  uint8_t DriverState = 0;
  DriverExit driverExit = DriverExit::kGoOn;
  LoadSentence loadSentence = LoadSentence::kGoingOn;
  unsigned exerciseErrors = 0;
  unsigned sentenceErrors = 0;
  uint8_t keyComplements = 0;
  uint8_t complementsDone = 0;
  uint8_t resultSlot = 0;
  InputMode inputMode = InputMode::kLive;
  RunRequest runRequest = RunRequest::kRun;
  PanelMode panelMode = PanelMode::kCounters;
  uint16_t keyCount = 0;
  uint16_t logPosition = 0;
  uint8_t menuMemoryReset = false;
};

// The whole data model of one program with its operations.
class DataModel {
 public:
  explicit DataModel(const RecordLayout& layout) : book(layout) {}

  ExerciseBook book;
  ResultsTable results;
  WorkLog log;
  ProgramState state;

  uint8_t* currentRecord() { return book.sentenceRecord(state.currentExercise, state.currentSentence); }
  // " " + text + " ." of sentence (e, s).
  std::string displayForm(int e, int s) const;
  // The complements (or subjects) that the two keys of a record hold.
  int complementsIn(const uint8_t* record) const;
  void countComplements();
  void clearAnswerKey();
  void clearSentence();
  void recordResult(std::string_view firstName, int slot, int exercise, unsigned errors, bool finished);
  // Start-up state: shared state, results and work log reset (the default
  // exercises are loaded by the program entry right after).
  void resetProgramState();
};

}  // namespace exo
