/*
 * Draws characters, boxes and windows into the platform's video cells and picks the attributes
 * they are drawn with. Everything written ends in copyToVideo, which clips, so callers may pass
 * places partly off the screen; reads go through cellAt. The cursor lives in the platform, not
 * here, and the character routines ask for it again at each call. selectScheme fills the shared
 * scheme that drawBoxedText and outside painters read, so it has to run before them. A window
 * lives from openWindow, which saves the cells beneath it, to closeWindow, which puts them back.
 */
#include "core/screen.h"

#include <algorithm>

namespace exo {

namespace {

constexpr SchemeRow row(uint8_t plain, uint8_t boxA, uint8_t frame, uint8_t shadow, uint8_t high,
                        uint8_t highFrame, int border = -1) {
  return SchemeRow{ColourScheme{plain, boxA, frame, shadow, high, highFrame}, border};
}

// Row 0 is an empty filler so that a kind from 1 to 17 is its own index; selectScheme refuses 0.
constexpr SchemeTable kColour = {{
    {},
    row(0x31, 0x70, 0x74, 0x03, 0x4E, 0x4E, 3),
    row(0x1F, 0x6F, 0x6F, 0x01, 0x4E, 0x4E, 1),
    row(0x1F, 0x6F, 0x6F, 0x01, 0xF6, 0xF6, 1),
    row(0x1F, 0x6F, 0x6F, 0x01, 0x4E, 0x4E, 1),
    row(0x74, 0x74, 0x0F, 0x77, 0x4E, 0x4E),
    row(0x1F, 0x74, 0x0F, 0x01, 0x47, 0xF0),
    row(0x1F, 0x74, 0x0F, 0x01, 0x47, 0xF0),
    row(0x5F, 0x30, 0x0F, 0x55, 0x03, 0xF0, 5),
    row(0x1F, 0x0E, 0x0F, 0x01, 0xE0, 0xF0, 1),
    row(0x10, 0x71, 0x0F, 0x4F, 0x17, 0xF0),
    row(0x74, 0x71, 0x0F, 0x10, 0x70, 0x30),
    row(0x01, 0x70, 0x0F, 0x0F, 0x5F, 0xF0),
    row(0x0F, 0x0F, 0x0F, 0x00, 0x4E, 0x70),
    row(0x1F, 0x1F, 0x0F, 0x01, 0x71, 0xF0),
    row(0x30, 0x70, 0x0F, 0x70, 0x71, 0x74),
    row(0x1F, 0x4F, 0x0F, 0x01, 0xF4, 0xF0),
    row(0x1F, 0x74, 0x74, 0x01, 0x71, 0x47),
}};

// Same order of kinds as the colour table. Each Screen starts with a copy of it, so this one stays
// as written whatever setMonochromeRow changes.
constexpr SchemeTable kMonochrome = {{
    {},
    row(0x05, 0x0A, 0x05, 0x00, 0x70, 0x70, 0),
    row(0x05, 0x0A, 0x0A, 0x00, 0x70, 0x70, 0),
    row(0x05, 0x70, 0x70, 0x00, 0x07, 0x07, 0),
    row(0x05, 0x0A, 0x0A, 0x00, 0x70, 0x70, 0),
    row(0x05, 0x0A, 0x0A, 0x00, 0x70, 0x70),
    row(0x05, 0x70, 0x0A, 0x00, 0x07, 0xA0),
    row(0x05, 0x70, 0x0A, 0x00, 0x07, 0xA0),
    row(0x05, 0x70, 0x0A, 0x00, 0x07, 0xA0, 0),
    row(0x05, 0x70, 0x0A, 0x00, 0x07, 0xA0, 0),
    row(0x05, 0x70, 0x0A, 0x0A, 0x07, 0xA0),
    row(0x70, 0x70, 0x0A, 0x70, 0x70, 0x70),
    row(0x05, 0x70, 0x00, 0x0A, 0x70, 0x00),
    row(0x70, 0x70, 0x70, 0x07, 0x0A, 0x07),
    row(0x70, 0x70, 0x0A, 0x07, 0x77, 0xA0),
    row(0x75, 0x70, 0x70, 0x70, 0x70, 0x0A),
    row(0x05, 0x70, 0x0A, 0x00, 0x07, 0xA0),
    row(0x05, 0x70, 0x70, 0x00, 0x70, 0x07),
}};

bool onScreen(int row, int column) {
  return row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
}

}  // namespace

const SchemeTable& colourSchemes() { return kColour; }
const SchemeTable& monochromeSchemes() { return kMonochrome; }

Screen::Screen(Platform& platform) : platform_(platform), monochrome_(kMonochrome) {}

// The cells that fall outside the screen are left out.
void Screen::copyToVideo(int row, int column, const Cell* cells, int count) {
  if (row < 0 || row >= kScreenRows) return;
  // Clips the run to the row. With column -2 and count 5, from is 0 and to is 3, so the first two
  // cells are skipped and cells 2 to 4 land in columns 0 to 2.
  const int from = std::max(column, 0), to = std::min(column + count, kScreenColumns);
  // Also ends the call for a zero or negative count and for a run wholly to the left or right of
  // the screen.
  if (from >= to) return;
  std::copy(cells + (from - column), cells + (to - column),
            platform_.video().begin() + static_cast<std::ptrdiff_t>(row * kScreenColumns + from));
}

// Fills all count cells, unlike copyToVideo, which skips: a place off the screen yields a default
// Cell, so the buffer keeps its alignment with the columns.
void Screen::copyFromVideo(int row, int column, Cell* cells, int count) const {
  for (int i = 0; i < count; ++i) cells[i] = cellAt(row, column + i);
}

Cell Screen::cellAt(int row, int column) const {
  if (!onScreen(row, column)) return Cell{};
  return platform_.video()[static_cast<std::size_t>(row * kScreenColumns + column)];
}

void Screen::setCursor(int column, int row) { platform_.setCursor(column, row); }

void Screen::setCursorInWindow(int slot, int dx, int dy) {
  // The mask keeps the index within the two slots, so 2 means slot 0. The offsets count from the
  // frame's corner, so the inside starts at 1, 1.
  const WindowSlot& w = slots_[static_cast<std::size_t>(slot & 1)];
  setCursor(w.left + dx, w.top + dy);
}

// Writes at the cursor without moving it; putString does the advancing itself.
void Screen::putCharAttr(uint8_t ch, uint8_t attr) {
  const Cell cell{ch, attr};
  copyToVideo(cursorRow(), cursorColumn(), &cell, 1);
}

void Screen::putChar(uint8_t ch) {
  // Reads the cell first so that its attribute survives the new character.
  Cell cell = cellAt(cursorRow(), cursorColumn());
  cell.ch = ch;
  copyToVideo(cursorRow(), cursorColumn(), &cell, 1);
}

void Screen::putString(int column, int row, std::string_view text, uint8_t attr) {
  // Matters for an empty text, where the loop never places the cursor. Otherwise the cursor ends
  // on the last character, not after it.
  setCursor(column, row);
  for (std::size_t i = 0; i < text.size(); ++i) {
    setCursor(column + static_cast<int>(i), row);
    putCharAttr(static_cast<uint8_t>(text[i]), attr);
  }
}

void Screen::putPositioned(const PositionedText& text, uint8_t attr) {
  putString(text.column, text.row, text.text, attr);
}

void Screen::clearScreen(uint8_t attr) { clearArea(0, 0, kScreenColumns - 1, kScreenRows - 1, attr); }

void Screen::clearArea(int left, int top, int right, int bottom, uint8_t attr) {
  // The bounds are inclusive. A negative width must not reach the vector, where the cast would
  // turn it into a huge size.
  if (right < left) return;
  const std::vector<Cell> blanks(static_cast<std::size_t>(right - left + 1), Cell{' ', attr});
  for (int r = top; r <= bottom; ++r) copyToVideo(r, left, blanks.data(), right - left + 1);
}

// Moves the area by one row: up for -1, down for any other direction. The freed row is blanked
// with attr, and an area of a single row is just cleared.
void Screen::scrollArea(int left, int top, int right, int bottom, uint8_t attr, int direction) {
  const int width = right - left + 1;
  if (width <= 0 || bottom < top) return;
  std::vector<Cell> line(static_cast<std::size_t>(width));
  if (direction == -1) {
    // Goes from the top so that each row is read before it is overwritten: for rows 5 to 7, 6 goes
    // to 5, 7 to 6, then 7 is blanked.
    for (int r = top; r < bottom; ++r) {
      copyFromVideo(r + 1, left, line.data(), width);
      copyToVideo(r, left, line.data(), width);
    }
    clearArea(left, bottom, right, bottom, attr);
  } else {
    // The reverse order for the same reason; going from the top would copy the first row all the
    // way down.
    for (int r = bottom; r > top; --r) {
      copyFromVideo(r - 1, left, line.data(), width);
      copyToVideo(r, left, line.data(), width);
    }
    clearArea(left, top, right, top, attr);
  }
}

// The shadow lies outside width and height: two columns at the right and one row below. The top
// row is copied without it, so the shadow starts one row lower than the box.
void Screen::drawBox(int left, int top, int width, int height, uint8_t fillAttr, uint8_t frameAttr,
                     uint8_t shadowAttr) {
  if (width < 2 || height < 2) return;
  const bool shadow = shadowAttr != kNoShadow;
  // Two cells more than the box is wide, for the side shadow; frameRow always fills them, but they
  // are copied only when there is a shadow.
  std::vector<Cell> cells(static_cast<std::size_t>(width + 2));
  const auto frameRow = [&](uint8_t first, uint8_t middle, uint8_t last, uint8_t middleAttr) {
    cells[0] = {first, frameAttr};
    for (int i = 1; i < width - 1; ++i) cells[static_cast<std::size_t>(i)] = {middle, middleAttr};
    cells[static_cast<std::size_t>(width - 1)] = {last, frameAttr};
    cells[static_cast<std::size_t>(width)] = {' ', shadowAttr};
    cells[static_cast<std::size_t>(width + 1)] = {' ', shadowAttr};
  };
  frameRow(box::kTopLeft, box::kHorizontal, box::kTopRight, frameAttr);
  copyToVideo(top, left, cells.data(), width);
  for (int r = top + 1; r < top + height - 1; ++r) {
    frameRow(box::kVertical, ' ', box::kVertical, fillAttr);
    copyToVideo(r, left, cells.data(), shadow ? width + 2 : width);
  }
  frameRow(box::kBottomLeft, box::kHorizontal, box::kBottomRight, frameAttr);
  copyToVideo(top + height - 1, left, cells.data(), shadow ? width + 2 : width);
  if (shadow) {
    // Starts one column in and ends level with the side shadow: with left 10 and width 5 the frame
    // takes columns 10 to 14, the side shadow 15 and 16, and this row 11 to 16.
    std::vector<Cell> under(static_cast<std::size_t>(width + 1), Cell{box::kLowerHalf, shadowAttr});
    copyToVideo(top + height, left + 1, under.data(), width + 1);
  }
}

void Screen::drawBoxedText(const PositionedText& text) {
  // The box goes first, as its fill would erase the text. Five characters at column 10, row 4 get
  // a box over columns 9 to 15 and rows 3 to 5.
  drawBox(text.column - 1, text.row - 1, static_cast<int>(text.text.size()) + 2, 3, scheme.boxAttr,
          scheme.frameAttr, scheme.shadowAttr);
  putPositioned(text, scheme.boxAttr);
}

// Takes the first free slot and returns its number, or -1 when both are in use or the size has no
// room for the corners. It leaves currentWindow to the caller.
int Screen::openWindow(int left, int top, int width, int height, uint8_t fillAttr, uint8_t frameAttr) {
  int n = -1;
  for (int i = 0; i < 2; ++i) {
    if (!slots_[static_cast<std::size_t>(i)].inUse) {
      n = i;
      break;
    }
  }
  if (n < 0 || width < 2 || height < 2) return -1;
  WindowSlot& w = slots_[static_cast<std::size_t>(n)];
  w.inUse = true;
  w.left = static_cast<int16_t>(left);
  w.top = static_cast<int16_t>(top);
  w.width = static_cast<int16_t>(width);
  w.height = static_cast<int16_t>(height);
  w.frameAttr = frameAttr;
  w.fillAttr = fillAttr;
  w.saveArea.assign(static_cast<std::size_t>(width * height), Cell{});
  for (int r = 0; r < height; ++r) {
    // Has to come before any drawing, or closeWindow would bring back the window's own frame. Rows
    // are stored one after another, width cells each.
    copyFromVideo(top + r, left, &w.saveArea[static_cast<std::size_t>(r * width)], width);
  }
  std::vector<Cell> cells(static_cast<std::size_t>(width));
  const auto frameRow = [&](uint8_t first, uint8_t middle, uint8_t last, uint8_t middleAttr) {
    cells[0] = {first, frameAttr};
    for (int i = 1; i < width - 1; ++i) cells[static_cast<std::size_t>(i)] = {middle, middleAttr};
    cells[static_cast<std::size_t>(width - 1)] = {last, frameAttr};
  };
  frameRow(box::kDoubleTopLeft, box::kDoubleHorizontal, box::kDoubleTopRight, frameAttr);
  copyToVideo(top, left, cells.data(), width);
  for (int r = 1; r < height - 1; ++r) {
    frameRow(box::kDoubleVertical, ' ', box::kDoubleVertical, fillAttr);
    copyToVideo(top + r, left, cells.data(), width);
  }
  frameRow(box::kDoubleBottomLeft, box::kDoubleHorizontal, box::kDoubleBottomRight, frameAttr);
  copyToVideo(top + height - 1, left, cells.data(), width);
  return n;
}

// Returns 0 when done, -1 for a slot that is not open and -2 for a line out of range. Column and
// line count from the frame's corner. Line -1 scrolls the inside up and writes on its last line;
// -2 scrolls it down and writes on its first.
int Screen::windowText(int slot, int column, int line, std::string_view text, uint8_t attr, int pad) {
  if (slot < 0 || slot > 1 || !slots_[static_cast<std::size_t>(slot)].inUse) return -1;
  const WindowSlot& w = slots_[static_cast<std::size_t>(slot)];
  if (line < -2 || line >= w.height) return -2;
  const int innerLeft = w.left + 1, innerTop = w.top + 1;
  // The scrolled area stops short of the frame on all sides, so the border stays in place.
  const int innerRight = w.left + w.width - 2, innerBottom = w.top + w.height - 2;
  if (line == -2) {
    scrollArea(innerLeft, innerTop, innerRight, innerBottom, attr, 1);
    line = 1;
  } else if (line == -1) {
    scrollArea(innerLeft, innerTop, innerRight, innerBottom, attr, -1);
    line = w.height - 2;
  }
  std::vector<Cell> cells;
  // Cuts the text before the right frame: in a window 40 wide, a text from column 2 may fill
  // columns 2 to 38, which is 37 cells.
  for (std::size_t i = 0; i < text.size() && static_cast<int>(cells.size()) + column <= w.width - 2; ++i) {
    const auto ch = static_cast<uint8_t>(text[i]);
    cells.push_back({ch < 0x20 ? static_cast<uint8_t>(' ') : ch, attr});
  }
  // Padding blanks the rest of the line up to the frame, which wipes a longer text written there
  // before.
  if (pad != 0) {
    const int count = w.width - column - 1;
    while (static_cast<int>(cells.size()) < count) cells.push_back({' ', attr});
    cells.resize(static_cast<std::size_t>(std::max(count, 0)));
  }
  copyToVideo(w.top + line, w.left + column, cells.data(), static_cast<int>(cells.size()));
  return 0;
}

// Puts back the cells as they were at opening, so overlapping windows must be closed in the
// reverse order of opening. A free slot or a wrong number is ignored.
void Screen::closeWindow(int slot) {
  if (slot < 0 || slot > 1) return;
  WindowSlot& w = slots_[static_cast<std::size_t>(slot)];
  if (!w.inUse) return;
  for (int r = w.height - 1; r >= 0; --r) {
    copyToVideo(w.top + r, w.left, &w.saveArea[static_cast<std::size_t>(r * w.width)], w.width);
  }
  w.inUse = false;
  w.saveArea.clear();
  // clear alone keeps the capacity; this asks for the memory to be given back as well.
  w.saveArea.shrink_to_fit();
}

void Screen::closeCurrentWindow() {
  // The range test has to precede the indexing. currentWindow keeps its value, and a second call
  // does nothing while the slot stays free.
  if (currentWindow >= 0 && currentWindow <= 1 && slots_[static_cast<std::size_t>(currentWindow)].inUse) {
    closeWindow(currentWindow);
  }
}

// A kind outside 1 to 17 leaves both scheme and border alone. What is already on the screen keeps
// its attributes; only later drawing uses the new ones.
void Screen::selectScheme(int kind) {
  if (kind < 1 || kind > 17) return;
  const SchemeRow& r =
      isColourDisplay() ? kColour[static_cast<std::size_t>(kind)] : monochrome_[static_cast<std::size_t>(kind)];
  // On a colour display kind 8 sets border 5, while kind 5 has none and keeps the border of an
  // earlier scheme.
  if (r.border >= 0) platform_.setBorder(static_cast<uint8_t>(r.border));
  scheme = r.scheme;
}

// Changes this Screen's own table only, and shows from the next selectScheme of that kind on a
// monochrome display; the current scheme is not refreshed.
void Screen::setMonochromeRow(int kind, const SchemeRow& row) {
  if (kind >= 1 && kind <= 17) monochrome_[static_cast<std::size_t>(kind)] = row;
}

}  // namespace exo
