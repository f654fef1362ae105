// A results file and a work file told in words, for teachers (UTF-8).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace exo::tool {

// One result slot in use of a results file (exercise byte below 4).
struct ResultSlot {
  int row;           // 0 to 7
  std::string name;  // the pupil's first name as stored (CP437)
  int exercise;      // 1 to 4
  bool finished;
  unsigned errors;
};
// The slots in use of a results file (272 bytes), row by row.
std::vector<ResultSlot> resultSlots(std::span<const uint8_t> bytes);

// The results of a results file (272 bytes): one line per exercise done,
// the pupil's first name on the first line of the pupil, as a table...
std::string resultsTable(std::span<const uint8_t> bytes);
// ... or as CSV for a spreadsheet: UTF-8 behind a byte-order mark, a
// heading line, then "prénom;exercice;fini;erreurs" per exercise done (";"
// separates the columns, as French spreadsheets expect).
std::string resultsCsv(std::span<const uint8_t> bytes);

// The name of a key as the keyboard shows it: "Droite", "Entrée", "Ctrl+T",
// "F1", "a"... An extended key (code 0 then its scan code) is named by its
// scan code.
std::string keyName(uint8_t code);
std::string extendedKeyName(uint8_t scanCode);

// The keys of a work file (2000 bytes) in reading order, one line per key
// with its number in the turn; a key pressed several times in a row is one
// line ("Droite ×3").
std::string workListing(std::span<const uint8_t> bytes);

}  // namespace exo::tool
