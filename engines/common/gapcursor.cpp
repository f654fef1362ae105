#include "engines/common/gapcursor.h"

#include <algorithm>

#include "core/keys.h"
#include "core/program.h"
#include "core/text.h"
#include "engines/common/sentence.h"

namespace exo::common {

namespace {

// The screen rows of the frame's text lines: two lines on the first and
// fourth row of the frame's inside, three lines one row in two.
std::vector<int> lineRows(const Program& program, std::size_t lines) {
  const int offset = program.engine().sentenceRowOffset();
  if (lines <= 2) return {10 + offset, 13 + offset};
  std::vector<int> rows;
  for (std::size_t j = 0; j < lines; ++j) rows.push_back(std::min(9 + 2 * static_cast<int>(j), 15) + offset);
  return rows;
}

// Where each line of the wrapped display form starts in it.
std::vector<std::size_t> lineStarts(const std::vector<std::string>& lines) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  for (const auto& line : lines) {
    starts.push_back(at);
    at += line.size();
  }
  return starts;
}

std::size_t lineOf(const std::vector<std::size_t>& starts, std::size_t index) {
  std::size_t j = 0;
  while (j + 1 < starts.size() && starts[j + 1] <= index) ++j;
  return j;
}

void putHighlighted(Program& program, int column, int row, uint8_t ch) {
  program.screen.setCursor(column, row);
  program.screen.putCharAttr(ch, program.screen.scheme.highlightAttr);
}

void drawBracket(Program& program, int column, int row, uint8_t top, uint8_t bottom) {
  putHighlighted(program, column, row - 1, top);
  putHighlighted(program, column, row, box::kVertical);
  putHighlighted(program, column, row + 1, bottom);
}

void drawRules(Program& program, int from, int to, int row) {
  for (int c = from; c <= to; ++c) {
    putHighlighted(program, c, row - 1, box::kHorizontal);
    putHighlighted(program, c, row + 1, box::kHorizontal);
  }
}

void drawMark(Program& program, const GapPlaces& gaps, int gap, bool erase) {
  Screen& s = program.screen;
  s.selectScheme(17);
  const int column = gaps.column[static_cast<std::size_t>(gap)];
  const int row = gaps.row[static_cast<std::size_t>(gap)];
  const uint8_t attr = erase ? s.scheme.boxAttr : s.scheme.highlightAttr;
  const uint8_t marks[3] = {erase ? uint8_t{' '} : box::kTopLeft, erase ? uint8_t{' '} : box::kVertical,
                            erase ? uint8_t{' '} : box::kBottomLeft};
  for (int i = 0; i < 3; ++i) {
    s.setCursor(column, row - 1 + i);
    s.putCharAttr(marks[i], attr);
  }
  s.setCursor(column, row);
}

void cursorOnGap(Program& program, const GapPlaces& gaps, int gap) {
  if (gap >= 0 && gap < gaps.gapCount) {
    program.screen.setCursor(gaps.column[static_cast<std::size_t>(gap)], gaps.row[static_cast<std::size_t>(gap)]);
  }
}

// Whether every gap of the two-line layout stands inside the frame's text
// width. It does not for a text with a word too long for a line (only a file
// written elsewhere holds one), which the layout would put past column 79.
bool fitsTheFrame(const GapLayout& layout) {
  for (int k = 0; k < layout.gaps.gapCount; ++k) {
    const int column = layout.gapColumn[static_cast<std::size_t>(k)];
    if (column < kTextColumn || column > kTextColumn + kLineWidth) return false;
  }
  return true;
}

}  // namespace

GapPlaces placeGaps(Program& program, std::string_view displayForm) {
  const std::vector<std::string> lines = wrapLines(displayForm);
  GapPlaces places;
  if (lines.size() <= 2) {
    const GapLayout layout = layoutGaps(displayForm, 10 + program.engine().sentenceRowOffset());
    if (fitsTheFrame(layout)) {
      places.gapCount = layout.gaps.gapCount;
      for (int k = 0; k < layout.gaps.gapCount; ++k) {
        places.column.push_back(layout.gapColumn[static_cast<std::size_t>(k)]);
        places.row.push_back(layout.gapRow[static_cast<std::size_t>(k)]);
      }
      return places;
    }
  }
  // Three lines (or a layout that does not fit): every gap stands on the
  // line where the frame draws its space.
  const std::vector<std::size_t> starts = lineStarts(lines);
  const std::vector<int> rows = lineRows(program, lines.size());
  const GapTable gaps = findGaps(displayForm);
  places.gapCount = gaps.gapCount;
  for (int k = 0; k < gaps.gapCount; ++k) {
    const std::size_t index = static_cast<std::size_t>(gaps.gapPos[static_cast<std::size_t>(k)] - 1);
    const std::size_t j = lineOf(starts, index);
    places.column.push_back(kTextColumn + static_cast<int>(index - starts[j]));
    places.row.push_back(rows[j]);
  }
  return places;
}

void showSentence(Program& program, std::string_view displayForm) {
  Screen& s = program.screen;
  s.closeCurrentWindow();
  s.selectScheme(17);
  s.drawBox(2, 8 + program.engine().sentenceRowOffset(), 76, 8, s.scheme.boxAttr, s.scheme.frameAttr,
            s.scheme.shadowAttr);
  std::vector<std::string> lines = wrapLines(displayForm);
  if (!lines.empty() && lines[0].size() > 1) lines[0][1] = capital(lines[0][1]);
  const std::vector<int> rows = lineRows(program, lines.size());
  for (std::size_t j = 0; j < lines.size() && j < rows.size(); ++j) {
    s.putString(kTextColumn, rows[j], lines[j], s.scheme.boxAttr);
  }
}

int gapCursor(Program& program, int& position, const GapPlaces& gaps) {
  const int first = position;
  const int last = std::max(gaps.gapCount - 1, 0);
  for (;;) {
    const uint8_t code = readKey(program);
    if (code == key::kEnter || code == key::kAbort) return code;
    if (code != key::kExtended) continue;
    const uint8_t scan = readKey(program);
    if (scan == key::kUp || scan == key::kLeft) {
      position = position > 0 ? position - 1 : last;
    } else if (scan == key::kDown || scan == key::kRight) {
      position = position < last ? position + 1 : first;
    } else {
      continue;
    }
    cursorOnGap(program, gaps, position);
    menuTone(program);
  }
}

int chooseGroup(Program& program, std::string_view displayForm, Selection& selection) {
  program.platform.flushKeyboard();
  program.screen.blockCursor();
  selection = Selection{};
  int ends = 0;
  int position = 0;
  const GapPlaces gaps = placeGaps(program, displayForm);
  cursorOnGap(program, gaps, 0);
  int code = 0;
  while (ends < 2) {
    code = gapCursor(program, position, gaps);
    if (code == key::kAbort) break;
    if (ends == 1 && position == selection.start) {
      // The same gap twice withdraws the first end.
      drawMark(program, gaps, position, true);
      selection.start = 0;
      ends = 0;
      code = gapCursor(program, position, gaps);
      if (code == key::kAbort) break;
    }
    if (ends == 0) {
      selection.start = static_cast<uint8_t>(position);
      drawMark(program, gaps, position, false);
    } else {
      selection.end = static_cast<uint8_t>(position);
    }
    ++ends;
  }
  if (selection.start > selection.end) std::swap(selection.start, selection.end);
  program.screen.hideCursor();
  if (code != key::kAbort) frameGroup(program, displayForm, selection, gaps);
  return code;
}

int chooseGap(Program& program, std::string_view displayForm, int& gap) {
  program.screen.blockCursor();
  program.platform.flushKeyboard();
  const GapPlaces gaps = placeGaps(program, displayForm);
  int position = 0;
  cursorOnGap(program, gaps, 0);
  const int code = gapCursor(program, position, gaps);
  gap = position;
  return code;
}

int chooseCorrectionGap(Program& program, std::string_view displayForm, int& gap) {
  program.platform.flushKeyboard();
  const GapPlaces gaps = placeGaps(program, displayForm);
  program.screen.blockCursor();
  cursorOnGap(program, gaps, 0);
  int position = 0;
  const int code = gapCursor(program, position, gaps);
  gap = position;
  program.screen.hideCursor();
  return code;
}

void frameGroup(Program& program, std::string_view displayForm, const Selection& selection,
                const GapPlaces& gaps) {
  const GapTable table = findGaps(displayForm);
  if (selection.start >= selection.end || selection.end >= table.gapCount) return;
  Screen& s = program.screen;
  s.selectScheme(17);
  const std::vector<std::string> lines = wrapLines(displayForm);
  const std::vector<std::size_t> starts = lineStarts(lines);
  const std::vector<int> rows = lineRows(program, lines.size());
  const auto rowOf = [&rows](std::size_t line) { return rows[std::min(line, rows.size() - 1)]; };
  // Where the frame drew character i of the display form: every column below
  // comes from the lines drawn, so that nothing leaves the frame, whatever
  // words a damaged file holds.
  const auto columnOf = [&starts](std::size_t line, std::size_t i) {
    return kTextColumn + static_cast<int>(i - starts[line]);
  };
  const std::size_t a = table.gapPos[selection.start];                             // the group's first character
  const std::size_t z = static_cast<std::size_t>(table.gapPos[selection.end] - 1);  // the space after it

  // The group's part on each line it covers.
  struct Part {
    std::size_t line, from, to;  // characters [from, to) of the display form
  };
  std::vector<Part> parts;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const std::size_t from = std::max(a, starts[j]);
    const std::size_t to = std::min(z, starts[j] + lines[j].size());
    if (from < to) parts.push_back({j, from, to});
  }
  if (parts.empty()) parts.push_back({lineOf(starts, z), z, z});
  const Part& first = parts.front();
  const Part& last = parts.back();

  // The opening bracket stands on the space before the group, the closing
  // one on the space after it; a space that the frame shows on another line
  // (the break space that starts the next line) gives the column next to the
  // group's part, and the mark drawn on that space goes.
  const std::size_t before = a - 1;
  const int c0 = lineOf(starts, before) == first.line ? columnOf(first.line, before) : columnOf(first.line, first.from) - 1;
  int c1 = columnOf(last.line, last.to);
  if (lineOf(starts, z) != last.line) {
    const int endColumn = gaps.column[selection.end], endRow = gaps.row[selection.end];
    for (int r = endRow - 1; r <= endRow + 1; ++r) putHighlighted(program, endColumn, r, ' ');
  }
  drawBracket(program, c0, rowOf(first.line), box::kTopLeft, box::kBottomLeft);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const int row = rowOf(part.line);
    std::string text(displayForm.substr(part.from, part.to - part.from));
    if (i == 0 && selection.start == 0 && !text.empty()) text[0] = capital(text[0]);
    const int column = columnOf(part.line, part.from);
    s.putString(column, row, text, s.scheme.highlightAttr);
    drawRules(program, column, column + static_cast<int>(text.size()) - 1, row);
  }
  drawBracket(program, c1, rowOf(last.line), box::kTopRight, box::kBottomRight);
}

}  // namespace exo::common
