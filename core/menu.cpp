// Menu selection: a highlight moved over the items of a menu with the arrow
// keys and chosen with Enter. Every menu (Menu, in core/data.h) goes through
// selectItem.
#include <algorithm>
#include <span>

#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"

namespace exo {

namespace {

constexpr int kPronounBox = 3;

// The variant of the action boxes as the program sees it: exo-objet's pronoun
// box has two; the other programs have none.
int effectiveVariant(const Program& program, int variant) {
  return program.differences().menuVariants ? variant : 0;
}

// The remembered item of (menu, box): 29 x 4 entries indexed menu x 4 + box
// with variants, 19 x 5 indexed menu x 5 + box without.
struct MemoryShape {
  int menus, boxes;
};
MemoryShape memoryShape(const Program& program) {
  return program.differences().menuVariants ? MemoryShape{29, 4} : MemoryShape{19, 5};
}

uint8_t* memoryEntry(Program& program, Menu menu, int box) {
  const MemoryShape shape = memoryShape(program);
  const int index = static_cast<int>(menu) * shape.boxes + box;
  auto& memory = program.menus.menuMemory;
  if (index < 0 || index >= shape.menus * shape.boxes || index >= static_cast<int>(memory.size())) return nullptr;
  return &memory[static_cast<std::size_t>(index)];
}

void resetMemory(Program& program) {
  const MemoryShape shape = memoryShape(program);
  auto& memory = program.menus.menuMemory;
  std::fill_n(memory.begin(), std::min<std::size_t>(memory.size(), static_cast<std::size_t>(shape.menus * shape.boxes)),
              uint8_t{1});
}

int schemeOf(Menu menu) {
  switch (menu) {
    case Menu::kTeacher: return 1;
    case Menu::kPupil: return 2;
    case Menu::kActionBoxes: return 4;
    case Menu::kExerciseChoice: return 5;
    case Menu::kPrint: return 13;
    case Menu::kSelectorChoice: return 14;
    default: return 0;
  }
}

// An item drawn as a text in a box of three rows; the shadow the painter drew
// around it is left alone.
void drawBoxedItem(Program& program, const PositionedText& text, bool highlighted) {
  Screen& s = program.screen;
  const uint8_t fill = highlighted ? s.scheme.highlightAttr : s.scheme.boxAttr;
  const uint8_t frame = highlighted ? s.scheme.highlightFrameAttr : s.scheme.frameAttr;
  s.drawBox(text.column - 1, text.row - 1, static_cast<int>(text.text.size()) + 2, 3, fill, frame, kNoShadow);
  s.putPositioned(text, fill);
}

// An item made of lines of the current window.
void drawWindowItem(Program& program, std::span<const PositionedText> lines, bool highlighted) {
  Screen& s = program.screen;
  const uint8_t attr = highlighted ? s.scheme.highlightAttr : s.scheme.plainAttr;
  for (const PositionedText& line : lines) s.windowText(s.currentWindow, line.column, line.row, line.text, attr, 0);
}

// The entry of the exercise screen table that item n of an action box shows;
// 0 when there is none.
int actionEntry(Program& program, int box, int item, int variant) {
  const ActionBox& b = program.engine().actionBox(box, effectiveVariant(program, variant));
  if (item < 1 || item > b.itemCount()) return 0;
  return b.itemEntries[static_cast<std::size_t>(item - 1)];
}

// Draws one item of a menu; for the action boxes the item is already its
// table entry.
void drawItem(Program& program, Menu menu, int item, bool highlighted) {
  switch (menu) {
    case Menu::kTeacher:
      if (item >= 1 && item <= 14) drawBoxedItem(program, layout::teacherMenuItem(program, item), highlighted);
      break;
    case Menu::kPupil:
      if (item >= 1 && item <= 2) drawBoxedItem(program, layout::kPupilMenu[item], highlighted);
      break;
    case Menu::kActionBoxes: {
      const auto& table = program.engine().texts().screenTable;
      if (item >= 1 && item < static_cast<int>(table.size())) {
        drawBoxedItem(program, table[static_cast<std::size_t>(item)], highlighted);
      }
      break;
    }
    case Menu::kExerciseChoice:
      if (item >= 1 && item <= 5) {
        drawWindowItem(program, std::span(layout::kExerciseChoice).subspan(static_cast<std::size_t>(3 * item - 2), 3),
                       highlighted);
      }
      break;
    case Menu::kPrint:
      if (item >= 1 && item <= 2) {
        drawWindowItem(program, std::span(layout::kPrintMenu).subspan(static_cast<std::size_t>(3 * item - 2), 3),
                       highlighted);
      }
      break;
    case Menu::kSelectorChoice:
      if (item >= 1 && item <= 2) {
        drawWindowItem(program, std::span(layout::kSelectorChoices).subspan(static_cast<std::size_t>(item), 1),
                       highlighted);
      }
      break;
    default:
      break;
  }
}

// The highlight after one arrow key.
int move(Menu menu, int variant, int scan, int i, int count) {
  const int previous = i > 1 ? i - 1 : count;
  const int next = i < count ? i + 1 : 1;
  if (menu == Menu::kTeacher) {
    switch (scan) {
      case key::kUp: return previous;
      case key::kDown: return next;
      default: return i > 7 ? i - 7 : i + 7;  // Left and Right: the other column
    }
  }
  if (menu == Menu::kActionBoxes && variant == 2) {
    switch (scan) {
      case key::kUp: return i > 6 ? i - 6 : i + 6;  // the other row of six
      case key::kDown: return i < 7 ? i + 6 : i - 6;
      case key::kLeft: return previous;
      default: return next;
    }
  }
  return scan == key::kUp || scan == key::kLeft ? previous : next;
}

bool isArrow(uint8_t scan) {
  return scan == key::kUp || scan == key::kDown || scan == key::kLeft || scan == key::kRight;
}

}  // namespace

int itemCount(Program& program, Menu menu, int box, int variant) {
  switch (menu) {
    case Menu::kTeacher: return 14;
    case Menu::kPupil: return 2;
    case Menu::kActionBoxes: return program.engine().actionBox(box, effectiveVariant(program, variant)).itemCount();
    case Menu::kExerciseChoice: return 5;
    case Menu::kPrint: return 2;
    case Menu::kSelectorChoice: return 2;
    default: return 0;
  }
}

void drawMenu(Program& program, Menu menu, int item, int box, int variant) {
  Screen& s = program.screen;
  MenuState& m = program.menus;
  s.selectScheme(schemeOf(menu));
  const bool boxMatters = menu == Menu::kPupil || menu == Menu::kActionBoxes;
  if (m.highlightMenu == menu && (!boxMatters || m.highlightBox == box)) {
    drawItem(program, menu, m.highlightItem, false);
  }
  const int drawn = menu == Menu::kActionBoxes ? actionEntry(program, box, item, variant) : item;
  drawItem(program, menu, drawn, true);
  m.highlightMenu = menu;
  m.highlightBox = box;
  m.highlightItem = drawn;
}

int selectItem(Program& program, Menu menu, int box, int variant) {
  variant = effectiveVariant(program, variant);
  const bool variants = program.differences().menuVariants;
  const bool pronounBox = variants && menu == Menu::kActionBoxes && box == kPronounBox;
  const int count = itemCount(program, menu, box, variant);
  ProgramState& st = program.state();
  uint8_t* remembered = memoryEntry(program, menu, box);

  int item = 1;
  if (st.menuMemoryReset == true) {
    resetMemory(program);
    st.menuMemoryReset = false;
  } else if (remembered != nullptr) {
    item = *remembered;
  }
  if (pronounBox && variant != program.menus.lastPronounVariant) item = 1;
  if (item == 0 || item > count) item = 1;

  drawMenu(program, menu, item, box, variant);
  program.platform.flushKeyboard();

  bool aborted = false;
  for (;;) {
    const uint8_t code = readKey(program);
    if (code == key::kAbort) {
      aborted = true;
      break;
    }
    if (code == key::kEnter) break;
    if (code == key::kExtended) {
      // The teacher menu reads the scan code past the key reader.
      const uint8_t scan = menu == Menu::kTeacher ? program.platform.rawKey() : readKey(program);
      if (scan == key::kAltT && menu != Menu::kTeacher) {
        aborted = true;
        break;
      }
      if (!isArrow(scan)) continue;
      item = move(menu, variant, scan, item, count);
    }
    drawMenu(program, menu, item, box, variant);
    menuTone(program);
  }

  if (remembered != nullptr) *remembered = static_cast<uint8_t>(item);
  if (pronounBox) program.menus.lastPronounVariant = static_cast<uint8_t>(variant);
  return aborted ? -1 : item;
}

}  // namespace exo
