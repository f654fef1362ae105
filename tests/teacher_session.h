// What the teacher-tool tests share: a Scenario with the teacher's moves
// (the teacher word, the menu's commands, the file selector's confirmation)
// and the class folder's files.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/data.h"
#include "engines/objet/records.h"
#include "scenario.h"

namespace exo::test {

using Bytes = std::vector<uint8_t>;

struct TeacherSession : Scenario {
  using Scenario::Scenario;

  // The teacher word at the first-name prompt opens the teacher menu.
  void teacher() {
    type("MAZU");
    enter();
  }
  void command(int item) { pick(Menu::kTeacher, 1, item); }
  // "Fin", then "FIN" at the first-name prompt ends the program.
  void leave() {
    command(14);
    type("FIN");
    enter();
  }
  void confirm() { pick(Menu::kSelectorChoice, 1, 1); }
  void cancel() { pick(Menu::kSelectorChoice, 1, 2); }
  // The selector's list: the entry k lines below the first, taken with Enter.
  void entry(int k) {
    down(k);
    enter();
  }
  // A new name typed into the selection field (the list holds only the new-name entry).
  void newName(std::string_view name, std::string_view extension) {
    type(name);
    enter();
    type(extension);
    enter();
  }

  // A pupil's turn that leaves the first exercise with "Fin" at once: it uses
  // a row of the results table and leaves its keys in the WorkLog.
  void pupilLeavesAtOnce(std::string_view name) {
    firstName(name);
    pick(Menu::kPupil, 1, 2);
    pick(Menu::kExerciseChoice, 1, 1);
    pick(Menu::kActionBoxes, 1, 6);
  }

  void sentence(int e, int s, std::string_view text) {
    setFieldText(program.data.book.sentenceRecord(e, s), kTextSize, text);
  }
  objet::SentenceRecord& record(int e, int s) { return objet::record(program.data.book.sentenceRecord(e, s)); }

  std::filesystem::path file(const std::string& name) const { return folder.path / name; }
  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes read(const std::string& name) const { return readFile(file(name)); }
  static Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  // The names of the class folder's entries, as they are on disk, sorted.
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The next key closes a message box whose first line is on the screen then.
  void expectMessageBox(std::string_view firstLine) {
    EXPECT_SCREEN(*this, firstLine);
    anyKey();
  }

};

// An exercise file whose first sentence holds a text.
inline Bytes exerciseFile(std::string_view firstSentence, std::size_t size = 676) {
  Bytes bytes(size, 0);
  std::copy(firstSentence.begin(), firstSentence.end(), bytes.begin());
  return bytes;
}

// A results file whose first row is one pupil with one finished exercise.
inline Bytes resultsFile(std::string_view name, int exercise, int errors) {
  ResultsTable table;
  StudentRow& row = table.rows[0];
  setFieldText(row.firstName, kFirstNameSize, name);
  row.slotExercise[0] = static_cast<uint8_t>(exercise);
  row.slotFinished[0] = 1;
  row.setErrors(0, static_cast<uint16_t>(errors));
  Bytes bytes(272, 0);
  std::memcpy(bytes.data(), table.rows.data(), sizeof table.rows);
  return bytes;
}

}  // namespace exo::test
