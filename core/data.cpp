/*
 * Carries out the operations on the data blocks: text fields, saved copies of exercises, result
 * rows and answer keys. DataModel ties them together through its ProgramState, whose current
 * exercise and sentence pick the record to count or clear. Results go to the row at
 * resultsRowCount, and the flag raised with them later tells which rows a save still has to write.
 */
#include "core/data.h"

#include <algorithm>

namespace exo {

std::string_view fieldText(const uint8_t* field, std::size_t size) {
  // The last byte is left for the NUL, so a field without one still ends at size - 1 characters.
  const std::size_t limit = size > 0 ? size - 1 : 0;
  std::size_t n = 0;
  while (n < limit && field[n] != 0) ++n;
  return std::string_view(reinterpret_cast<const char*>(field), n);
}

void setFieldText(uint8_t* field, std::size_t size, std::string_view text) {
  // The size must be at least 1, since size - 1 is unsigned. A 20-character name in the 17-byte
  // field keeps 16 characters, with the NUL at index 16.
  const std::size_t n = std::min(text.size(), size - 1);
  if (n > 0) std::memcpy(field, text.data(), n);
  field[n] = 0;
}

void StudentRow::reset() {
  firstName[0] = 0;
  std::fill(std::begin(firstName), std::end(firstName), uint8_t{0});
  // Zero would mean the first exercise, so an unused slot needs a mark of its own.
  std::fill(std::begin(slotExercise), std::end(slotExercise), kEmptySlot);
  std::fill(std::begin(slotFinished), std::end(slotFinished), uint8_t{0});
  std::fill(std::begin(slotErrors), std::end(slotErrors), uint8_t{0});
}

void ExerciseBook::markSaved(int e, std::string_view fileName) {
  setFileName(e, fileName);
  const std::size_t at = offset(e, 0), size = static_cast<std::size_t>(layout_.exerciseSize());
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), size, savedBytes_.begin() + static_cast<std::ptrdiff_t>(at));
}

bool ExerciseBook::changedSinceSaved(int e) const {
  const std::size_t at = offset(e, 0), size = static_cast<std::size_t>(layout_.exerciseSize());
  // Whole records are compared, so a difference behind a text's NUL counts as a change too.
  return !std::equal(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.begin() + static_cast<std::ptrdiff_t>(at + size),
                     savedBytes_.begin() + static_cast<std::ptrdiff_t>(at));
}

void ResultsTable::resetResults() {
  for (auto& row : rows) row.reset();
  resultsRowCount = 0;
  markSaved();
}

bool ResultsTable::anyRecorded() const {
  return std::find(recordedSinceSaved.begin(), recordedSinceSaved.end(), true) != recordedSinceSaved.end();
}

std::array<StudentRow, kResultRows> ResultsTable::recordedRows() const {
  std::array<StudentRow, kResultRows> out;
  for (StudentRow& row : out) row.reset();
  std::size_t n = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // Rows are packed: if only rows 2 and 5 are flagged, they become rows 0 and 1.
    if (recordedSinceSaved[k]) out[n++] = rows[k];
  }
  return out;
}

const StudentRow* ResultsTable::lastRecordedRow() const {
  // The test comes before the decrement, so k runs from 7 down to 0 without the unsigned index
  // wrapping.
  for (std::size_t k = rows.size(); k-- > 0;) {
    if (recordedSinceSaved[k]) return &rows[k];
  }
  return nullptr;
}

std::string DataModel::displayForm(int e, int s) const {
  std::string t = " ";
  t += book.text(e, s);
  t += " .";
  return t;
}

int DataModel::complementsIn(const uint8_t* record) const {
  const uint8_t* first = record + kTextSize;
  const uint8_t* second = first + book.layout().keySize;
  if (first[1] == 0) return 0;   // answers[0].groupEnd
  // A second key that starts at gap 0 looks like an absent one here, which is why
  // countRecordedComplement moves such a key to the front.
  if (second[0] != 0) return 2;  // answers[1].groupStart
  return 1;
}

void DataModel::countComplements() { state.keyComplements = static_cast<uint8_t>(complementsIn(currentRecord())); }

void DataModel::clearAnswerKey() { book.layout().clearAnswerKey(currentRecord()); }

void DataModel::clearSentence() {
  currentRecord()[0] = 0;
  clearAnswerKey();
}

void DataModel::recordResult(std::string_view firstName, int slot, int exercise, unsigned errors, bool finished) {
  // Replays and recording runs leave no result. The row count is not raised here, so all slots of
  // a turn land in the same row.
  if (state.inputMode != InputMode::kLive || results.resultsRowCount >= kResultRows || slot < 0 || slot > 3) return;
  StudentRow& row = results.rows[static_cast<std::size_t>(results.resultsRowCount)];
  // A turn's first result makes the row the pupil's alone: a row that a
  // loaded file brought keeps none of its results beside the pupil's name.
  if (slot == 0) row.reset();
  setFieldText(row.firstName, kFirstNameSize, firstName);
  row.slotExercise[slot] = static_cast<uint8_t>(exercise);
  row.setErrors(slot, static_cast<uint16_t>(std::min(errors, 0xFFFFu)));
  row.slotFinished[slot] = finished ? 1 : 0;
  results.recordedSinceSaved[static_cast<std::size_t>(results.resultsRowCount)] = true;
}

void DataModel::resetProgramState() {
  state = ProgramState{};
  results.resetResults();
  log.resetWorkLog();
}

}  // namespace exo
