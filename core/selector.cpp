// The file selector: its window, the list of the class folder's entries with
// its cursor and scrolling, the new-name questions and the confirmation.
#include "core/selector.h"

#include <algorithm>
#include <array>

#include "core/cp437.h"
#include "core/files.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "core/text.h"

namespace exo {

namespace {

// The window and the places inside it (line, column from its corner).
constexpr int kLeft = 19, kTop = 3, kWidth = 40, kHeight = 19;
constexpr int kTextColumn = 2;
constexpr int kMaskLine = 5, kTitleLine = 7;
constexpr int kMaskDrive = 1, kMaskExtension = 6;    // in the text of line 5
constexpr int kTitleDrive = 9, kTitleExtension = 14;  // in the text of line 7
constexpr int kListColumn = 5, kListLine = 9, kVisibleLines = 8, kListWidth = 12;
constexpr int kFieldLine = 10, kFieldColumn = 25, kFieldDot = 33, kFieldWidth = 12;
constexpr int kNameLength = 8, kExtensionLength = 3;

// Lines 2 to 17 of the window; the drive letter and the extension of lines 5
// and 7 are written in before drawing.
constexpr std::array<std::string_view, 16> kTexts = {
    " Sélecteur de fichier"_cp,
    " "_cp,
    " Masque :"_cp,
    " A:/*.*----------------------------"_cp,
    " ┌───────────────────┐"_cp,
    " │ * ▒▒▒ A:/*.* ▒▒▒▒▒│"_cp,
    " ├───────────────┬───┤ Sélection :"_cp,
    " │               │   │"_cp,
    " │               │   │ --------.---"_cp,
    " │               │   │ ┌───────────┐"_cp,
    " │               │   │ │           │"_cp,
    " │               │   │ │           │"_cp,
    " │               │   │ ├───────────┤"_cp,
    " │               │   │ │           │"_cp,
    " │               │   │ │           │"_cp,
    " └───────────────┴───┘ └───────────┘"_cp,
};
constexpr int kFirstTextLine = 2;

enum class Mode { Load, Save, Delete };

enum PassResult { kConfirm = 0, kCancel = 1, kAbandon = -2 };

// The mask texts with the drive letter and up to three characters of the extension.
std::string maskText(std::string_view text, int driveAt, int extensionAt, const std::string& extension) {
  std::string out(text);
  out[static_cast<std::size_t>(driveAt)] = kDriveLetter;
  const std::size_t n = std::min<std::size_t>(extension.size(), kExtensionLength);
  out.replace(static_cast<std::size_t>(extensionAt), n, extension.substr(0, n));
  return out;
}

// The extension that a new name takes when none is typed: the mask's, without
// its trailing blanks; none when the mask holds a wildcard ("*  ").
std::string newNameExtension(std::string_view mask) {
  while (!mask.empty() && (mask.back() == ' ' || mask.back() == '\0')) mask.remove_suffix(1);
  if (mask.find_first_of("*?") != std::string_view::npos) return {};
  return std::string(mask);
}

// A name cut or padded to the width of a list line.
std::string listLine(std::string_view name) {
  std::string line(name.substr(0, kListWidth));
  line.resize(kListWidth, ' ');
  return line;
}

class Selector {
 public:
  Selector(Program& program, std::string& extension, Mode mode)
      : program_(program), screen_(program.screen), extension_(extension), mode_(mode) {}

  int run(std::string& name) {
    const TeacherKeys teacher(program_);
    return choose(name);
  }

 private:
  int choose(std::string& name) {
    draw();
    if (mode_ == Mode::Delete && !retypeExtension()) return kSelectorAbandoned;
    for (;;) {
      std::string chosen;
      const int result = pass(chosen);
      if (result == kConfirm) {
        name = chosen;
        return kSelectorConfirmed;
      }
      if (result == kAbandon) return kSelectorAbandoned;
      if (mode_ != Mode::Save && !retypeExtension()) return kSelectorAbandoned;
    }
  }

  void text(int column, int line, std::string_view t, uint8_t attr) {
    screen_.windowText(slot_, column, line, t, attr, 0);
  }
  uint8_t plain() const { return screen_.scheme.plainAttr; }

  void draw() {
    screen_.hideCursor();
    screen_.closeCurrentWindow();
    screen_.selectScheme(14);
    slot_ = screen_.openWindow(kLeft, kTop, kWidth, kHeight, screen_.scheme.boxAttr, screen_.scheme.frameAttr);
    screen_.currentWindow = slot_;
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      const int line = kFirstTextLine + static_cast<int>(i);
      std::string t(kTexts[i]);
      if (line == kMaskLine) t = maskText(t, kMaskDrive, kMaskExtension, extension_);
      if (line == kTitleLine) t = maskText(t, kTitleDrive, kTitleExtension, extension_);
      text(kTextColumn, line, t, plain());
    }
  }

  // A three-character field of the window (the extension of a mask line).
  void shortField(std::string_view t, int column, int line) {
    putShortField(program_, t, kLeft + column, kTop + line);
  }

  // The teacher types the extension again; false when the abort key
  // abandons the selection (delete mode only).
  bool retypeExtension() {
    const std::string kept = extension_;
    screen_.setCursorInWindow(slot_, kTextColumn + kMaskExtension, kMaskLine);
    screen_.normalCursor();
    std::string typed;
    const int aborted = lineEdit(program_, typed, false, kExtensionLength, kExtensionLength + 1);
    screen_.hideCursor();
    extension_ = typed.empty() ? kept : typed;
    if (aborted == 1) return mode_ != Mode::Delete;
    for (const int line : {kMaskLine, kTitleLine}) {
      const int column = kTextColumn + (line == kMaskLine ? kMaskExtension : kTitleExtension);
      shortField("   ", column, line);
      shortField(extension_, column, line);
    }
    return true;
  }

  void drawList(const std::vector<std::string>& entries, int first, int cursor) {
    for (int line = 0; line < kVisibleLines; ++line) {
      const std::size_t index = static_cast<std::size_t>(first + line);
      const std::string_view name = index < entries.size() ? std::string_view(entries[index]) : std::string_view();
      text(kListColumn, kListLine + line, listLine(name), line == cursor ? screen_.scheme.highlightAttr : plain());
    }
  }

  // The selection field shows a name with its dot at the field's dot column.
  void showSelection(std::string_view name) {
    text(kFieldColumn, kFieldLine, std::string(kFieldWidth, ' '), plain());
    const std::size_t dot = name.rfind('.');
    const int before = static_cast<int>(dot == std::string_view::npos ? name.size() : dot);
    const int column = std::max(kFieldColumn, kFieldDot - before);
    const std::size_t room = static_cast<std::size_t>(kFieldColumn + kFieldWidth - column);
    text(column, kFieldLine, name.substr(0, room), plain());
  }

  // The list's keys; the cursor is the line of the highlighted entry.
  static void move(uint8_t scan, int count, int& first, int& cursor) {
    const int last = count - 1;
    const int lastPageStart = count / kVisibleLines * kVisibleLines;
    switch (scan) {
      case key::kUp:
      case key::kLeft:
        if (cursor > 0) {
          --cursor;
        } else if (first > 0) {
          --first;
        }
        break;
      case key::kDown:
      case key::kRight:
        if (cursor < kVisibleLines - 1) {
          ++cursor;
        } else if (first < lastPageStart) {
          ++first;
        } else {
          cursor = last - first;
        }
        break;
      case key::kPgUp:
        if (first >= kVisibleLines) first -= kVisibleLines;
        break;
      case key::kPgDn:
        if (first + kVisibleLines <= last) first += kVisibleLines;
        break;
      case key::kHome: first = 0; break;
      case key::kEnd:
        first = last / kVisibleLines * kVisibleLines;
        cursor = last - first;
        break;
      default: break;
    }
    if (first + cursor > last) cursor = last - first;
  }

  // One pass of the list: the highlighted entry (or a new name), then the
  // confirmation.
  int pass(std::string& chosen) {
    const std::vector<std::string> entries = selectorEntries(program_, extension_);
    const int count = static_cast<int>(entries.size());
    int first = 0, cursor = 0;
    for (;;) {
      drawList(entries, first, cursor);
      showSelection(entries[static_cast<std::size_t>(first + cursor)]);
      if (count == 1) break;
      program_.platform.flushKeyboard();
      const uint8_t code = readKey(program_);
      if (code == key::kEnter || code == key::kAbort || code == key::kCtrlB) break;
      if (code == key::kExtended) move(readKey(program_), count, first, cursor);
    }
    drawList(entries, first, -1);
    chosen = entries[static_cast<std::size_t>(first + cursor)];
    if (chosen == kNewNameEntry) askNewName(chosen);
    return confirm();
  }

  // The name, then its extension, typed into the selection field. An empty
  // name is asked again (it would make a hidden file, ".res"); an empty
  // extension is the mask's, shown in the field. Blanks alone are empty.
  void askNewName(std::string& chosen) {
    screen_.normalCursor();
    std::string name;
    int aborted = 0;
    do {
      screen_.setCursorInWindow(slot_, kFieldColumn, kFieldLine);
      aborted = lineEdit(program_, name, false, kNameLength, kNameLength + 1);
    } while (aborted == 0 && isBlank(name));
    if (aborted == 0) {
      text(kFieldColumn, kFieldLine, std::string(static_cast<std::size_t>(kNameLength) - name.size(), ' ') + name,
           plain());
      screen_.setCursorInWindow(slot_, kFieldDot + 1, kFieldLine);
      std::string extension;
      if (lineEdit(program_, extension, false, kExtensionLength, kExtensionLength + 1) == 1) {
        extension = "*  ";
      } else if (isBlank(extension)) {
        extension = newNameExtension(extension_);
        shortField("   ", kFieldDot + 1, kFieldLine);
        shortField(extension, kFieldDot + 1, kFieldLine);
      }
      chosen = name + "." + extension;
    }
    screen_.hideCursor();
  }

  int confirm() {
    const PositionedText& yes = layout::kSelectorChoices[1];
    const PositionedText& no = layout::kSelectorChoices[2];
    text(yes.column, yes.row, yes.text, plain());
    text(no.column, no.row, no.text, plain());
    const int choice = selectItem(program_, Menu::kSelectorChoice, 1, 0);
    const int result = choice == 1 ? kConfirm : choice == 2 ? kCancel : kAbandon;
    if (result != kAbandon) {
      screen_.selectScheme(14);
      text(yes.column, yes.row, std::string(yes.text.size(), ' '), plain());
      text(no.column, no.row, std::string(no.text.size(), ' '), plain());
      text(kFieldColumn, kFieldLine, kNewNameEntry, plain());
    }
    return result;
  }

  Program& program_;
  Screen& screen_;
  std::string& extension_;
  const Mode mode_;
  int slot_ = 0;
};

int select(Program& program, std::string& extension, std::string& name, Mode mode) {
  return Selector(program, extension, mode).run(name);
}

}  // namespace

std::vector<std::string> selectorEntries(const Program& program, const std::string& extension) {
  std::vector<std::string> entries = listFiles(program, extension);
  if (entries.size() > static_cast<std::size_t>(kMaxListedNames)) entries.resize(kMaxListedNames);
  entries.emplace_back(kNewNameEntry);
  return entries;
}

int selectFileToLoad(Program& program, std::string& extension, std::string& name) {
  return select(program, extension, name, Mode::Load);
}

int selectFileToSave(Program& program, std::string& extension, std::string& name) {
  return select(program, extension, name, Mode::Save);
}

int selectFileToDelete(Program& program, std::string& extension, std::string& name) {
  return select(program, extension, name, Mode::Delete);
}

}  // namespace exo
