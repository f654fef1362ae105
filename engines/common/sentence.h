// The sentence model that every engine works on. A sentence is never edited
// in place and never addressed by character: the operations work on its
// display form T (one space, the text, one space and a full stop) and on its
// gaps, the spaces of T. Gap k is the k-th space of T, counted from 0; a group
// of words is the pair of gaps (start, end) around it.
//
// Every operation is a pure function of its arguments and accepts any bytes:
// gap numbers beyond the gap table, an empty group (start >= end) or an empty
// text give the result documented below, never a read outside a text or a
// table. Texts are CP437 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/driver.h"

namespace exo::common {

inline constexpr int kLineWidth = 70;          // the sentence frame's text width
inline constexpr int kTextColumn = 5;          // (80 - 70) / 2: the screen column of a line's start
inline constexpr int kSecondLineOffset = 3;    // the second text row lies 3 rows below the first
// Gap positions are bytes, so only the first 255 characters of a text can
// hold a gap; a display form has at most 123 characters (and 122 gaps), a
// sentence built from one at most about 150.
inline constexpr int kMaxGaps = 255;

// gapPos[k] is 1 + the index in T of the space of gap k: T[gapPos[k] - 1] is
// that space and T[gapPos[k]] the first character after it.
struct GapTable {
  int gapCount = 0;
  std::array<uint8_t, kMaxGaps> gapPos{};

  bool has(int k) const { return k >= 0 && k < gapCount; }
  int space(int k) const { return gapPos[static_cast<std::size_t>(k)] - 1; }  // needs has(k)
};

// The gaps of T: one per space (code 32) among its first 255 characters.
GapTable findGaps(std::string_view t);

// The text lines of T in the sentence frame. A line ends before the last
// space at or below index 69 of the remaining text, or at its end when that
// comes first; when the character at index 69 or 70 is a full stop the
// search starts at index 71, so that the full stop never stands alone on a
// line. The next line starts with that space. A line holding no space after
// its first character is cut after 70 characters. No line for an empty T.
std::vector<std::string> wrapLines(std::string_view t);

// The largest index below 70 at which T holds a space (0 when there is none):
// the first line of the gap layout is T[0 .. b - 1], the second T[b ..].
int lineBreak(std::string_view t);

// The screen cell of every gap's space. A display form whose last space lies
// at or before the break is on one line (firstRow); otherwise the spaces
// before index b - 1 are on firstRow and the others on firstRow + 3, the break
// space itself at column 5. exo-objet's first row is 10, the other engines' 11.
// A sentence too long for two lines gets second-row columns beyond 79.
struct GapLayout {
  GapTable gaps;
  int lineBreak = 0;
  std::array<int, kMaxGaps> gapColumn{};
  std::array<int, kMaxGaps> gapRow{};
};
GapLayout layoutGaps(std::string_view t, int firstRow);

// A group's characters as they stand on the first and on the second line of
// the gap layout (either may be empty). Both are empty for a group that is
// empty (start >= end) or whose gaps are not in the table.
struct LineParts {
  std::string firstLine;
  std::string secondLine;
};
LineParts splitGroupByLine(std::string_view t, const GapTable& gaps, Selection group);

// The group's words with the single spaces between them, without its two
// bounding spaces; empty for an empty group or gaps not in the table.
std::string groupText(std::string_view t, const GapTable& gaps, Selection group);

// T with the word after gap g (the characters up to the next space, or to
// the end of T) replaced by word. T unchanged when g is not in the table.
std::string replaceWord(std::string_view t, const GapTable& gaps, int g, std::string_view word);

// The two parts of T around gap p once the group and exactly one of its two
// bounding spaces are taken out:
//   p <= start: before = T[0 .. space(p)], after = T[space(p) + 1 .. space(start)] + T[space(end) + 1 ..];
//   p >= end:   before = T[0 .. space(start) - 1] + T[space(end) .. space(p)], after = T[space(p) + 1 ..].
// A gap strictly inside the group counts as the group's start. With an empty
// group or one whose gaps are not in the table nothing is taken out (T is
// split after the space of gap p); with p not in the table before is all of T
// and after is empty.
struct SplitSentence {
  std::string before;
  std::string after;
};
SplitSentence splitAroundGap(std::string_view t, const GapTable& gaps, Selection group, int p);

}  // namespace exo::common
