/*
 * Turns a display form into gap positions, screen lines and rebuilt texts, always leaving the text
 * it is given unchanged. The table from findGaps translates gap numbers into character positions
 * for the group, word and split operations, so it must come from the very text it is used with.
 * slice and validGroup hold the bounds checks that these operations lean on. lineBreak decides
 * where gaps and groups pass to the second line, while wrapLines cuts the lines to draw.
 */
#include "engines/common/sentence.h"

#include <algorithm>

namespace exo::common {

namespace {

// T[from .. to - 1], clipped to T; empty when the range is empty.
std::string_view slice(std::string_view t, int from, int to) {
  // from is clamped first because it is then the lower bound for to: in a long enough text the
  // reversed range 8 to 5 becomes 8 to 8, an empty view.
  from = std::clamp(from, 0, static_cast<int>(t.size()));
  to = std::clamp(to, from, static_cast<int>(t.size()));
  return t.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

std::string_view tail(std::string_view t, int from) { return slice(t, from, static_cast<int>(t.size())); }

// Testing end against the table is enough for the upper bound, since start lies below it.
bool validGroup(const GapTable& gaps, Selection group) {
  return group.start < group.end && gaps.has(group.end);
}

}  // namespace

GapTable findGaps(std::string_view t) {
  GapTable gaps;
  // The cut keeps i + 1 within a byte: the last index read is 254, stored as 255.
  const std::size_t n = std::min<std::size_t>(t.size(), kMaxGaps);
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] == ' ') gaps.gapPos[static_cast<std::size_t>(gaps.gapCount++)] = static_cast<uint8_t>(i + 1);
  }
  return gaps;
}

std::vector<std::string> wrapLines(std::string_view t) {
  std::vector<std::string> lines;
  std::string_view rest = t;
  while (!rest.empty()) {
    const auto at = [&](int i) { return i < static_cast<int>(rest.size()) ? rest[static_cast<std::size_t>(i)] : '\0'; };
    // A 71-character text ending in " ." has its full stop at index 70, so from is 71 and the text
    // stays whole. With 69 it would break at the space there and leave " ." for the next line.
    const int from = (at(kLineWidth) == '.' || at(kLineWidth - 1) == '.') ? kLineWidth + 1 : kLineWidth - 1;
    int end = 0;
    if (static_cast<int>(rest.size()) <= from) {
      end = static_cast<int>(rest.size());
    } else {
      end = from;
      while (end > 0 && rest[static_cast<std::size_t>(end)] != ' ') --end;
      if (end == 0) end = kLineWidth;  // one long word: cut it rather than loop on it
    }
    lines.emplace_back(rest.substr(0, static_cast<std::size_t>(end)));
    rest.remove_prefix(static_cast<std::size_t>(end));
  }
  return lines;
}

int lineBreak(std::string_view t) {
  for (int i = std::min(static_cast<int>(t.size()), kLineWidth) - 1; i > 0; --i) {
    if (t[static_cast<std::size_t>(i)] == ' ') return i;
  }
  return 0;
}

GapLayout layoutGaps(std::string_view t, int firstRow) {
  GapLayout layout;
  layout.gaps = findGaps(t);
  const GapTable& gaps = layout.gaps;
  const int b = lineBreak(t);
  layout.lineBreak = b;
  if (gaps.gapCount == 0) return layout;
  const bool oneLine = gaps.gapPos[static_cast<std::size_t>(gaps.gapCount - 1)] <= b + 1;
  for (int k = 0; k < gaps.gapCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const int pos = gaps.gapPos[i];
    const int index = pos - 1;
    if (oneLine || index < b - 1) {
      layout.gapRow[i] = firstRow;
      layout.gapColumn[i] = pos + 4;
    } else {
      layout.gapRow[i] = firstRow + kSecondLineOffset;
      // The break space gets column 5 from pos - b + 4. A space just before it would get 4, left
      // of the text, and is held at column 5.
      layout.gapColumn[i] = index == b - 1 ? kTextColumn : pos - b + 4;
    }
  }
  return layout;
}

LineParts splitGroupByLine(std::string_view t, const GapTable& gaps, Selection group) {
  LineParts parts;
  if (!validGroup(gaps, group)) return parts;
  const int a = gaps.gapPos[group.start];
  const int z = gaps.space(group.end);
  const int b = lineBreak(t);
  if (z <= b) {
    parts.firstLine = slice(t, a, z);
  } else if (a >= b) {
    parts.secondLine = slice(t, a, z);
  } else {
    parts.firstLine = slice(t, a, b);
    parts.secondLine = slice(t, b, z);
  }
  return parts;
}

std::string groupText(std::string_view t, const GapTable& gaps, Selection group) {
  if (!validGroup(gaps, group)) return {};
  return std::string(slice(t, gaps.gapPos[group.start], gaps.space(group.end)));
}

std::string replaceWord(std::string_view t, const GapTable& gaps, int g, std::string_view word) {
  if (!gaps.has(g)) return std::string(t);
  const int wordStart = gaps.gapPos[static_cast<std::size_t>(g)];
  const std::size_t next = t.find(' ', static_cast<std::size_t>(wordStart));
  std::string out(slice(t, 0, wordStart));
  out += word;
  if (next != std::string_view::npos) out += t.substr(next);
  return out;
}

SplitSentence splitAroundGap(std::string_view t, const GapTable& gaps, Selection group, int p) {
  SplitSentence split;
  if (!gaps.has(p)) {
    split.before = t;
    return split;
  }
  if (!validGroup(gaps, group)) {
    split.before = slice(t, 0, gaps.space(p) + 1);
    split.after = tail(t, gaps.space(p) + 1);
    return split;
  }
  const int s = group.start;
  const int e = group.end;
  if (p > s && p < e) p = s;
  const int sp = gaps.space(p);
  const int ss = gaps.space(s);
  const int se = gaps.space(e);
  // In " Il voit Luc ." with group (2, 3) and p = 1, the spaces sp, ss and se are 3, 8 and 12:
  // before is " Il " and after is "voit .".
  if (p <= s) {
    split.before = slice(t, 0, sp + 1);
    split.after = slice(t, sp + 1, ss + 1);
    split.after += tail(t, se + 1);
  } else {
    // Here the group's end space is kept instead of its start space, so the words around the
    // removed group stay one space apart.
    split.before = slice(t, 0, ss);
    split.before += slice(t, se, sp + 1);
    split.after = tail(t, sp + 1);
  }
  return split;
}

}  // namespace exo::common
