// The in-memory data model with the four programs' record layouts: where a
// record lies, how many complements its keys hold, what clearing a key
// touches, and the results table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data.h"
#include "engines/objet/records.h"
#include "engines/phrase/records.h"
#include "engines/pronom/records.h"
#include "engines/sujet/records.h"

namespace exo {
namespace {

// Pairs a layout with the name shown in failure traces. The layout is held by reference, so it
// must outlive the entry; the four entries refer to namespace-level layouts.
struct Layout {
  const char* program;
  const RecordLayout& layout;
};
// The order is part of the tests: the arrays of expected values below are indexed by the same k,
// so a reordered or added entry needs the same change there.
const Layout kLayouts[] = {
    {"exo-objet", objet::kLayout},
    {"exo-phrase", phrase::kLayout},
    {"exo-pronom", pronom::kLayout},
    {"exo-sujet", sujet::kLayout},
};

TEST(DataModel, RecordsLieWhereTheFilesExpectThem) {
  // Both indices count from 0. For exo-objet a record is 676 / 4 = 169 bytes, so the offset is 2 *
  // 676 + 3 * 169 = 1859.
  const std::size_t sentence23[] = {1859, 1485, 1419, 1419};  // exercise 2, sentence 3
  const std::size_t exerciseSize[] = {676, 540, 516, 516};
  for (std::size_t k = 0; k < std::size(kLayouts); ++k) {
    SCOPED_TRACE(kLayouts[k].program);
    ExerciseBook book(kLayouts[k].layout);
    EXPECT_EQ(static_cast<std::size_t>(book.sentenceRecord(2, 3) - book.bytes()), sentence23[k]);
    EXPECT_EQ(static_cast<std::size_t>(book.exercise(1) - book.bytes()), exerciseSize[k]);
    EXPECT_EQ(book.size(), 4 * exerciseSize[k]);
  }
}

TEST(DataModel, KeyComplementsFollowsTheTwoKeys) {
  struct Case {
    uint8_t firstStart, firstEnd, secondStart, secondEnd;
    int complements;
  };
  // The tests are not symmetric: the first key counts by its end, since a first group may start at
  // 0, while the second counts by its start, even when its end is 0.
  const Case cases[] = {
      {0, 0, 4, 6, 0},  // no first groupEnd: none, whatever the second key holds
      {2, 0, 4, 6, 0},
      {1, 3, 0, 0, 1},  // second groupStart 0: one
      {1, 3, 0, 5, 1},
      {0, 2, 4, 6, 2},
      {1, 3, 4, 0, 2},
  };
  for (const Layout& l : kLayouts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(l.program) + " case " + std::to_string(&c - cases));
      DataModel data(l.layout);
      // countComplements takes no arguments and works on the current exercise and sentence, so
      // these must name the record filled in below.
      data.state.currentExercise = 3;
      data.state.currentSentence = 2;
      uint8_t* record = data.book.sentenceRecord(3, 2);
      uint8_t* second = record + kTextSize + l.layout.keySize;
      record[kTextSize] = c.firstStart;
      record[kTextSize + 1] = c.firstEnd;
      second[0] = c.secondStart;
      second[1] = c.secondEnd;
      data.countComplements();
      EXPECT_EQ(data.state.keyComplements, c.complements);
    }
  }
}

TEST(DataModel, ClearingTouchesOnlyTheKeysFields) {
  constexpr uint8_t F = 0xAA;  // a byte that clearing leaves
  // The record bytes from 121 on, after clearAnswerKey on a record full of F.
  const std::vector<uint8_t> objetKey = {0, 0, 0, 0, 0, 0, 0, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F};
  // Each exo-objet key takes 24 bytes, of which clearing zeroes the first 7; both keys of the
  // record are expected to change alike.
  std::vector<uint8_t> objetKeys = objetKey;
  objetKeys.insert(objetKeys.end(), objetKey.begin(), objetKey.end());
  const std::vector<uint8_t> expected[] = {
      objetKeys,
      {0, 0, 255, 255, 255, 255, F, 0, 0, 255, 255, 255, 255, F},  // the reserved bytes keep their value
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (std::size_t k = 0; k < std::size(kLayouts); ++k) {
    SCOPED_TRACE(kLayouts[k].program);
    const RecordLayout& layout = kLayouts[k].layout;
    DataModel data(layout);
    data.state.currentExercise = 1;
    data.state.currentSentence = 3;
    // The filler differs from both values that clearing writes, 0 and 255, so a byte wrongly
    // touched or wrongly skipped shows up.
    std::fill_n(data.book.bytes(), data.book.size(), F);
    data.clearAnswerKey();
    const uint8_t* record = data.book.sentenceRecord(1, 3);
    EXPECT_EQ(std::vector<uint8_t>(record + kTextSize, record + layout.recordSize), expected[k]);
    EXPECT_EQ(record[0], F);
    data.clearSentence();
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[1], F);  // an empty text: only its first byte
    // The neighbours on either side must survive: the last byte of the record before, and the
    // first byte of exercise 2, which directly follows sentence 3 of exercise 1.
    EXPECT_EQ(data.book.sentenceRecord(1, 2)[layout.recordSize - 1], F);
    EXPECT_EQ(data.book.sentenceRecord(2, 0)[0], F);
  }
}

TEST(DataModel, DisplayFormOfAnUnterminatedTextStopsAt120Characters) {
  DataModel data(objet::kLayout);
  // Overwrites the whole text field, terminator included, and 5 bytes of the key after it, so a
  // read running past the field would show extra x's.
  std::fill_n(data.book.sentenceRecord(0, 1), kTextSize + 5, uint8_t{'x'});
  EXPECT_EQ(data.displayForm(0, 1), " " + std::string(120, 'x') + " .");
  EXPECT_EQ(data.displayForm(0, 0), "  .");  // an empty text
}

TEST(DataModel, ResultsAreRecordedOnlyInALiveTurn) {
  DataModel data(objet::kLayout);
  // The row count doubles as the index of the row being written, here row 2; recording fills a
  // slot of that row without advancing the count.
  data.results.resultsRowCount = 2;
  data.recordResult("Jean-Christophe-Marie", 1, 3, 300, true);
  const StudentRow& row = data.results.rows[2];
  EXPECT_EQ(row.name(), "Jean-Christophe-");  // 16 characters
  EXPECT_EQ(row.slotExercise[1], 3);
  EXPECT_EQ(row.slotFinished[1], 1);
  // 300 does not fit in one byte, so this also checks that the error count is stored wider than
  // that.
  EXPECT_EQ(row.errors(1), 300);
  EXPECT_EQ(row.slotExercise[0], StudentRow::kEmptySlot);
  EXPECT_EQ(data.results.resultsRowCount, 2);

  for (const InputMode mode : {InputMode::kReplay, InputMode::kTeacher}) {
    data.state.inputMode = mode;
    data.recordResult("Autre", 2, 0, 1, false);
    EXPECT_EQ(row.slotExercise[2], StudentRow::kEmptySlot);
  }
  // Back to live, so that only the full table can be the reason for refusing the next result.
  data.state.inputMode = InputMode::kLive;
  data.results.resultsRowCount = 8;  // a full table takes nothing
  data.recordResult("Autre", 0, 0, 1, false);
  for (const StudentRow& r : data.results.rows) EXPECT_NE(r.name(), "Autre");

  data.resetProgramState();
  EXPECT_EQ(data.results.resultsRowCount, 0);
  for (const StudentRow& r : data.results.rows) EXPECT_FALSE(r.inUse());
  EXPECT_EQ(data.state.runRequest, RunRequest::kRun);
  EXPECT_EQ(data.state.panelMode, PanelMode::kCounters);
  EXPECT_EQ(data.log.bytes[0], kLogEnd);
  EXPECT_EQ(data.log.bytes[kWorkLogSize - 1], kLogEnd);
}

}  // namespace
}  // namespace exo
