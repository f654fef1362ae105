#include "tools/captures/screen_svg.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/cp437.h"

namespace exo::tool {

namespace {

// Geometry in quarter units, so that every coordinate is an integer: a cell
// is 10 x 20 units of the picture.
constexpr int kQuarter = 4;
constexpr int kCellWidth = 10 * kQuarter;
constexpr int kCellHeight = 20 * kQuarter;
constexpr int kPictureWidth = kScreenColumns * kCellWidth;
constexpr int kPictureHeight = kScreenRows * kCellHeight;
// Half the distance between the two strokes of a double line, across a
// vertical line and across a horizontal one.
constexpr int kDoubleGapX = 10;  // 2.5 units
constexpr int kDoubleGapY = 12;  // 3 units
constexpr std::string_view kStrokeWidth = "1.5";
constexpr std::string_view kFontSize = "16";
constexpr int kBaseline = 15 * kQuarter;  // from the cell's top
constexpr int kCursorTop = 17 * kQuarter, kCursorHeight = 2 * kQuarter;
constexpr std::string_view kFontFamily = "'DejaVu Sans Mono', 'Liberation Mono', Consolas, Menlo, monospace";

constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// A coordinate of the picture (never negative), written exactly.
std::string number(int quarters) {
  static constexpr std::array<std::string_view, 4> kFractions = {"", ".25", ".5", ".75"};
  std::string out = std::to_string(quarters / kQuarter);
  out.append(kFractions[static_cast<std::size_t>(quarters % kQuarter)]);
  return out;
}

// Appends the pieces in order (GCC 12 at -O3 warns wrongly about a string
// literal added in front of a std::string).
void add(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.append(piece);
}

// The four arms of a box-drawing character (up, down, left, right): 0 none,
// 1 a single line, 2 a double line. Code page 437 holds them from B3h to DAh.
struct Arms {
  int up = 0, down = 0, left = 0, right = 0;
};

std::optional<Arms> boxArms(uint8_t ch) {
  // Up, down, left, right of B3h to DAh.
  static constexpr std::array<std::string_view, 40> kArms = {
      "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",  // B3-BC
      "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",  // BD-C6
      "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",  // C7-D0
      "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",  // D1-DA
  };
  if (ch < 0xB3 || ch > 0xDA) return std::nullopt;
  const std::string_view a = kArms[static_cast<std::size_t>(ch - 0xB3)];
  return Arms{a[0] - '0', a[1] - '0', a[2] - '0', a[3] - '0'};
}

// Where a stroke of an arm starts, measured from the cell's centre towards
// the arm's edge (negative: it reaches past the centre), so that the strokes
// of the arms meet as the glyph draws them. weight is the arm's, opposite
// the weight of the arm in line with it, before and after the weights of the
// two arms across it (up and down for a horizontal arm, left and right for a
// vertical one), offset the stroke's side of a double line (-1 before, +1
// after; 0 for a single line), gap the half distance of double strokes
// along the arm.
int strokeStart(int weight, int opposite, int before, int after, int offset, int gap) {
  if (weight == 1) {
    if (opposite > 0) return 0;
    const int across = std::max(before, after);
    if (before > 0 && after > 0) return across == 2 ? gap : 0;  // the line across goes on: stop at its near stroke
    if (across > 0) return across == 2 ? -gap : 0;              // a corner: reach its far stroke
    return 0;
  }
  const int side = offset < 0 ? before : after;
  const int other = offset < 0 ? after : before;
  if (side > 0) return side == 2 ? gap : 0;
  if (opposite > 0) return 0;
  if (other > 0) return other == 2 ? -gap : 0;
  return 0;
}

// Lines of one colour, kept as intervals on each horizontal (y) or vertical
// (x) line, merged where they touch.
struct Lines {
  std::map<int, std::vector<std::pair<int, int>>> horizontal;  // y -> [x1, x2]
  std::map<int, std::vector<std::pair<int, int>>> vertical;    // x -> [y1, y2]
};

void addBoxGlyph(std::map<int, Lines>& lines, int colour, int row, int column, const Arms& arms) {
  Lines& l = lines[colour];
  const int left = column * kCellWidth, top = row * kCellHeight;
  const int cx = left + kCellWidth / 2, cy = top + kCellHeight / 2;
  const auto offsets = [](int weight) { return weight == 2 ? std::vector<int>{-1, 1} : std::vector<int>{0}; };
  if (arms.right > 0) {
    for (const int o : offsets(arms.right)) {
      const int s = strokeStart(arms.right, arms.left, arms.up, arms.down, o, kDoubleGapX);
      l.horizontal[cy + o * kDoubleGapY].push_back({cx + s, left + kCellWidth});
    }
  }
  if (arms.left > 0) {
    for (const int o : offsets(arms.left)) {
      const int s = strokeStart(arms.left, arms.right, arms.up, arms.down, o, kDoubleGapX);
      l.horizontal[cy + o * kDoubleGapY].push_back({left, cx - s});
    }
  }
  if (arms.down > 0) {
    for (const int o : offsets(arms.down)) {
      const int s = strokeStart(arms.down, arms.up, arms.left, arms.right, o, kDoubleGapY);
      l.vertical[cx + o * kDoubleGapX].push_back({cy + s, top + kCellHeight});
    }
  }
  if (arms.up > 0) {
    for (const int o : offsets(arms.up)) {
      const int s = strokeStart(arms.up, arms.down, arms.left, arms.right, o, kDoubleGapY);
      l.vertical[cx + o * kDoubleGapX].push_back({top, cy - s});
    }
  }
}

std::vector<std::pair<int, int>> merged(std::vector<std::pair<int, int>> intervals) {
  std::sort(intervals.begin(), intervals.end());
  std::vector<std::pair<int, int>> out;
  for (const auto& i : intervals) {
    if (!out.empty() && i.first <= out.back().second) {
      out.back().second = std::max(out.back().second, i.second);
    } else {
      out.push_back(i);
    }
  }
  return out;
}

// A block character as the part of its cell that it fills, and how much of
// the foreground colour a shade lets through.
struct Block {
  int x = 0, y = 0, width = 0, height = 0;  // in quarters, from the cell's corner
  std::string_view opacity;                 // empty: opaque
};

std::optional<Block> blockShape(uint8_t ch) {
  switch (ch) {
    case 0xB0: return Block{0, 0, kCellWidth, kCellHeight, "0.25"};  // ░
    case 0xB1: return Block{0, 0, kCellWidth, kCellHeight, "0.5"};   // ▒
    case 0xB2: return Block{0, 0, kCellWidth, kCellHeight, "0.75"};  // ▓
    case 0xDB: return Block{0, 0, kCellWidth, kCellHeight, {}};      // █
    case 0xDC: return Block{0, kCellHeight / 2, kCellWidth, kCellHeight / 2, {}};  // ▄
    case 0xDD: return Block{0, 0, kCellWidth / 2, kCellHeight, {}};                // ▌
    case 0xDE: return Block{kCellWidth / 2, 0, kCellWidth / 2, kCellHeight, {}};   // ▐
    case 0xDF: return Block{0, 0, kCellWidth, kCellHeight / 2, {}};                // ▀
    default: return std::nullopt;
  }
}

bool blank(uint8_t ch) { return ch == 0x00 || ch == ' ' || ch == 0xFF; }

int foreground(const Cell& c) { return c.attr & 0x0F; }
// Bit 7 blinks on a colour adapter; the picture shows the cell steady.
int background(const Cell& c) { return (c.attr >> 4) & 0x07; }

void appendEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

std::string glyph(uint8_t ch) { return cp437ToUtf8(std::string(1, static_cast<char>(ch))); }

class Picture {
 public:
  explicit Picture(const ScreenShot& shot) : shot_(shot) {}

  std::string render(std::string_view title) {
    const std::string width = number(kPictureWidth), height = number(kPictureHeight);
    add(out_, {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ", width, " ", height, "\" width=\"", width,
               "\" height=\"", height, "\">\n<title>"});
    appendEscaped(out_, title);
    out_ += "</title>\n";
    backgrounds();
    blocks();
    cursor(CursorShape::Block);
    boxLines();
    texts();
    cursor(CursorShape::Normal);
    out_ += "</svg>\n";
    return out_;
  }

 private:
  const Cell& cell(int row, int column) const {
    return shot_.cells[static_cast<std::size_t>(row * kScreenColumns + column)];
  }
  bool cursorVisible() const {
    return shot_.cursor != CursorShape::Hidden && shot_.cursorRow >= 0 && shot_.cursorRow < kScreenRows &&
           shot_.cursorColumn >= 0 && shot_.cursorColumn < kScreenColumns;
  }
  bool blockCursorOn(int row, int column) const {
    return cursorVisible() && shot_.cursor == CursorShape::Block && row == shot_.cursorRow &&
           column == shot_.cursorColumn;
  }

  void rect(int x, int y, int width, int height, int colour, std::string_view opacity = {}) {
    add(out_, {"<rect x=\"", number(x), "\" y=\"", number(y), "\" width=\"", number(width), "\" height=\"",
               number(height), "\" fill=\"", kPalette[static_cast<std::size_t>(colour)], "\""});
    if (!opacity.empty()) add(out_, {" fill-opacity=\"", opacity, "\""});
    out_ += "/>\n";
  }

  // One rectangle per run of cells of the same background colour.
  void backgrounds() {
    out_ += "<g shape-rendering=\"crispEdges\">\n";
    rect(0, 0, kPictureWidth, kPictureHeight, 0);
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns;) {
        const int colour = background(cell(r, c));
        int end = c + 1;
        while (end < kScreenColumns && background(cell(r, end)) == colour) ++end;
        if (colour != 0) rect(c * kCellWidth, r * kCellHeight, (end - c) * kCellWidth, kCellHeight, colour);
        c = end;
      }
    }
    out_ += "</g>\n";
  }

  // Block characters as rectangles, one per run of the same block and colour.
  void blocks() {
    out_ += "<g shape-rendering=\"crispEdges\">\n";
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns;) {
        const Cell& first = cell(r, c);
        const auto shape = blockShape(first.ch);
        int end = c + 1;
        if (!shape) {
          c = end;
          continue;
        }
        // Left and right halves do not join into one rectangle.
        const bool joins = shape->width == kCellWidth;
        while (joins && end < kScreenColumns && cell(r, end).ch == first.ch &&
               foreground(cell(r, end)) == foreground(first)) {
          ++end;
        }
        rect(c * kCellWidth + shape->x, r * kCellHeight + shape->y, shape->width + (end - c - 1) * kCellWidth,
             shape->height, foreground(first), shape->opacity);
        c = end;
      }
    }
    out_ += "</g>\n";
  }

  // Box-drawing characters as strokes, one path per colour.
  void boxLines() {
    std::map<int, Lines> lines;
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        const Cell& x = cell(r, c);
        if (const auto arms = boxArms(x.ch)) {
          const int colour = blockCursorOn(r, c) ? background(x) : foreground(x);
          addBoxGlyph(lines, colour, r, c, *arms);
        }
      }
    }
    if (lines.empty()) return;
    add(out_, {"<g fill=\"none\" stroke-width=\"", kStrokeWidth, "\" stroke-linecap=\"square\">\n"});
    for (const auto& [colour, l] : lines) {
      std::string d;
      for (const auto& [y, intervals] : l.horizontal) {
        for (const auto& [x1, x2] : merged(intervals)) add(d, {"M", number(x1), " ", number(y), "H", number(x2)});
      }
      for (const auto& [x, intervals] : l.vertical) {
        for (const auto& [y1, y2] : merged(intervals)) add(d, {"M", number(x), " ", number(y1), "V", number(y2)});
      }
      add(out_, {"<path stroke=\"", kPalette[static_cast<std::size_t>(colour)], "\" d=\"", d, "\"/>\n"});
    }
    out_ += "</g>\n";
  }

  // The other characters as text, each in an element of its own centred in
  // its cell (a list of positions in one element, which Chromium draws one
  // character at each, librsvg reads as one position for the whole run),
  // grouped by runs of one colour without a blank.
  void texts() {
    add(out_, {"<g font-family=\"", kFontFamily, "\" font-size=\"", kFontSize, "\" text-anchor=\"middle\">\n"});
    for (int r = 0; r < kScreenRows; ++r) {
      const std::string y = number(r * kCellHeight + kBaseline);
      for (int c = 0; c < kScreenColumns;) {
        if (!isText(r, c)) {
          ++c;
          continue;
        }
        const int colour = textColour(r, c);
        add(out_, {"<g fill=\"", kPalette[static_cast<std::size_t>(colour)], "\">"});
        for (; c < kScreenColumns && isText(r, c) && textColour(r, c) == colour; ++c) {
          add(out_, {"<text x=\"", number(c * kCellWidth + kCellWidth / 2), "\" y=\"", y, "\">"});
          appendEscaped(out_, glyph(cell(r, c).ch));
          out_ += "</text>";
        }
        out_ += "</g>\n";
      }
    }
    out_ += "</g>\n";
  }
  bool isText(int row, int column) const {
    const uint8_t ch = cell(row, column).ch;
    return !blank(ch) && !boxArms(ch) && !blockShape(ch);
  }
  // Under a block cursor the character shows in its background colour.
  int textColour(int row, int column) const {
    const Cell& x = cell(row, column);
    return blockCursorOn(row, column) ? background(x) : foreground(x);
  }

  // A block cursor fills its cell under the character, which then shows in
  // the cell's background colour; a normal cursor is a bar at the foot of
  // its cell over everything. Both take the cell's foreground colour (white
  // when it is the background's).
  void cursor(CursorShape shape) {
    if (!cursorVisible() || shot_.cursor != shape) return;
    const Cell& x = cell(shot_.cursorRow, shot_.cursorColumn);
    const int colour = foreground(x) == background(x) ? 15 : foreground(x);
    const int left = shot_.cursorColumn * kCellWidth, top = shot_.cursorRow * kCellHeight;
    if (shape == CursorShape::Block) {
      rect(left, top, kCellWidth, kCellHeight, colour);
    } else {
      rect(left, top + kCursorTop, kCellWidth, kCursorHeight, colour);
    }
  }

  const ScreenShot& shot_;
  std::string out_;
};

}  // namespace

std::string screenSvg(const ScreenShot& shot, std::string_view title) { return Picture(shot).render(title); }

}  // namespace exo::tool
