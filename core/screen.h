// The screen primitives: texts written through the "BIOS" (one character at a
// time at the cursor), boxes and framed windows copied into video memory row by
// row, the two window slots that save what lies under a window, the cursor
// shapes, and the colour schemes that every painter selects first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace exo {

// A fixed text with the place where it is shown: an absolute (row, column)
// on a screen drawn without a window, a (line, column) inside a window.
struct PositionedText {
  uint8_t row = 0;
  uint8_t column = 0;
  std::string_view text;
};

// The six attributes of the current colour scheme.
struct ColourScheme {
  uint8_t plainAttr = 0;
  uint8_t boxAttr = 0;
  uint8_t frameAttr = 0;
  uint8_t shadowAttr = 0;
  uint8_t highlightAttr = 0;
  uint8_t highlightFrameAttr = 0;
};

// One row of a scheme table; border < 0 leaves the border as it is.
struct SchemeRow {
  ColourScheme scheme;
  int border = -1;
};

using SchemeTable = std::array<SchemeRow, 18>;  // indexed by ScreenKind 1 to 17
const SchemeTable& colourSchemes();
const SchemeTable& monochromeSchemes();

// A saved window: its place, its attributes and what lay under it.
struct WindowSlot {
  bool inUse = false;
  int16_t left = 0, top = 0, width = 0, height = 0;
  uint16_t frameAttr = 0, fillAttr = 0;
  std::vector<Cell> saveArea;
};

// Box-drawing characters of code page 437.
namespace box {
inline constexpr uint8_t kTopLeft = 0xDA, kHorizontal = 0xC4, kTopRight = 0xBF, kVertical = 0xB3,
                         kBottomLeft = 0xC0, kBottomRight = 0xD9, kLowerHalf = 0xDC, kUpperHalf = 0xDF,
                         kFullBlock = 0xDB;
inline constexpr uint8_t kDoubleTopLeft = 0xC9, kDoubleHorizontal = 0xCD, kDoubleTopRight = 0xBB,
                         kDoubleVertical = 0xBA, kDoubleBottomLeft = 0xC8, kDoubleBottomRight = 0xBC;
}  // namespace box

inline constexpr uint8_t kNoShadow = 0xFF;

class Screen {
 public:
  explicit Screen(Platform& platform);

  bool isColourDisplay() const { return platform_.colourDisplay(); }

  // Cells of the video memory, copied a row at a time.
  void copyToVideo(int row, int column, const Cell* cells, int count);
  void copyFromVideo(int row, int column, Cell* cells, int count) const;
  Cell cellAt(int row, int column) const;

  // Text output at the cursor.
  void setCursor(int column, int row);
  void setCursorInWindow(int slot, int dx, int dy);
  int cursorRow() const { return platform_.cursorRow(); }
  int cursorColumn() const { return platform_.cursorColumn(); }
  void putCharAttr(uint8_t ch, uint8_t attr);
  void putChar(uint8_t ch);
  void putString(int column, int row, std::string_view text, uint8_t attr);
  void putPositioned(const PositionedText& text, uint8_t attr);
  void clearScreen(uint8_t attr);
  void clearArea(int left, int top, int right, int bottom, uint8_t attr);
  void scrollArea(int left, int top, int right, int bottom, uint8_t attr, int direction);

  void blockCursor() { platform_.setCursorShape(CursorShape::Block); }
  void normalCursor() { platform_.setCursorShape(CursorShape::Normal); }
  void hideCursor() { platform_.setCursorShape(CursorShape::Hidden); }

  // Boxes and windows.
  void drawBox(int left, int top, int width, int height, uint8_t fillAttr, uint8_t frameAttr,
               uint8_t shadowAttr);
  // A text in a box of three rows around it, in the current scheme, with its shadow.
  void drawBoxedText(const PositionedText& text);
  int openWindow(int left, int top, int width, int height, uint8_t fillAttr, uint8_t frameAttr);
  int windowText(int slot, int column, int line, std::string_view text, uint8_t attr, int pad);
  void closeWindow(int slot);
  const WindowSlot& slot(int n) const { return slots_[static_cast<std::size_t>(n)]; }
  // Closes the window of currentWindow when its slot is in use.
  void closeCurrentWindow();

  // Colour schemes.
  void selectScheme(int kind);
  // A program whose monochrome row of a scheme differs from the common table.
  void setMonochromeRow(int kind, const SchemeRow& row);

  ColourScheme scheme;   // the current colour scheme
  int currentWindow = 0;  // the slot of the window that the current screen opened

 private:
  Platform& platform_;
  std::array<WindowSlot, 2> slots_{};
  SchemeTable monochrome_;
};

}  // namespace exo
