// The line editor and the small prompts around it. They read the keyboard
// straight (never logged, never replayed) and ring the bell for every key
// they refuse.
#include <algorithm>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/painters.h"
#include "core/program.h"
#include "core/text.h"

namespace exo {

namespace {

constexpr int kMaxWorkingLength = 159;  // the working text holds at most 160 bytes

uint8_t upperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The console's backspace: the cursor goes back one cell, nothing is erased.
void consoleBackspace(Screen& s) {
  if (s.cursorColumn() > 0) s.setCursor(s.cursorColumn() - 1, s.cursorRow());
}

// One edit of a text of at most maxLength characters over display lines of
// fieldWidth cells, from the cell where the cursor stands.
class LineEditor {
 public:
  LineEditor(Program& program, int maxLength, int fieldWidth)
      : program_(program),
        screen_(program.screen),
        maxLength_(std::clamp(maxLength, 0, kMaxWorkingLength)),
        fieldWidth_(std::max(fieldWidth, 1)),
        text_(static_cast<std::size_t>(maxLength_ + 1), '\0'),
        startColumn_(screen_.cursorColumn()),
        startRow_(screen_.cursorRow()) {}

  int run(std::string& buffer, bool keep) {
    if (keep) {
      const std::string_view kept(buffer.c_str());  // up to its first NUL
      length_ = static_cast<int>(std::min<std::size_t>(kept.size(), static_cast<std::size_t>(maxLength_)));
      std::copy_n(kept.begin(), length_, text_.begin());
    }
    for (;;) {
      if (aborted_) {
        // The abort key takes effect at the next key, which is swallowed whole.
        waitForAnyKey(program_, KeySource::Keyboard);
        break;
      }
      const uint8_t code = program_.platform.rawKey();
      if (code == key::kEnter || code == key::kFullStop) break;
      actOn(code);
    }
    buffer.assign(text_.c_str());
    return aborted_ ? 1 : 0;
  }

 private:
  void place() { placeAt(cursor_); }
  void placeAt(int index) { screen_.setCursor(startColumn_ + index % fieldWidth_, startRow_ + index / fieldWidth_); }
  void showAt(int index) {
    placeAt(index);
    screen_.putChar(static_cast<uint8_t>(text_[static_cast<std::size_t>(index)]));
  }
  char& at(int index) { return text_[static_cast<std::size_t>(index)]; }
  int line() const { return cursor_ / fieldWidth_; }
  void refuse() { bell(program_); }

  void actOn(uint8_t code) {
    if (code == key::kAbort || (code == key::kCtrlB && program_.differences().ctrlBAborts)) {
      aborted_ = true;
    } else if (code == key::kBackspace) {
      if (cursor_ > 0) {
        --cursor_;
        place();
      } else {
        refuse();
      }
      deleteAtCursor();
    } else if (code == key::kExtended) {
      actOnScan(program_.platform.rawKey());
    } else if (code < 32) {
      refuse();
    } else {
      type(code);
    }
  }

  void actOnScan(uint8_t scan) {
    switch (scan) {
      case key::kHome: cursor_ = 0; break;
      case key::kUp:
        if (cursor_ - fieldWidth_ < 0) return refuse();
        cursor_ -= fieldWidth_;
        break;
      case key::kPgUp: cursor_ = line() * fieldWidth_; break;
      case key::kLeft:
        if (cursor_ == 0) return refuse();
        --cursor_;
        break;
      case key::kRight:
        if (cursor_ >= length_) return refuse();
        ++cursor_;
        break;
      case key::kEnd: cursor_ = length_; break;
      case key::kDown:
        if (cursor_ + fieldWidth_ > length_) return refuse();
        cursor_ += fieldWidth_;
        break;
      case key::kPgDn: cursor_ = length_ / fieldWidth_ > line() ? (line() + 1) * fieldWidth_ - 1 : length_; break;
      case key::kIns: insertMode_ = !insertMode_; return;
      case key::kDel: deleteAtCursor(); return;
      case key::kAltT: aborted_ = true; return;
      default: return refuse();
    }
    place();
  }

  void deleteAtCursor() {
    if (cursor_ >= length_) return;
    std::copy(text_.begin() + cursor_ + 1, text_.begin() + length_, text_.begin() + cursor_);
    --length_;
    at(length_) = '\0';
    for (int k = cursor_; k < length_; ++k) showAt(k);
    placeAt(length_);
    screen_.putChar(' ');
    place();
  }

  // A character typed as several codes (oe) is typed whole or not at all:
  // when its letters do not all fit, the bell rings and its other codes are
  // read and dropped.
  void type(uint8_t c) {
    const int parts = program_.platform.keyPartsLeft();
    const int cells = 1 + parts;
    if (cursor_ + cells > maxLength_ || (insertMode_ && length_ + cells > maxLength_)) {
      for (int k = 0; k < parts; ++k) program_.platform.rawKey();
      return refuse();
    }
    if (insertMode_) {
      ++length_;
      for (int k = length_ - 1; k > cursor_; --k) {
        at(k) = at(k - 1);
        showAt(k);
      }
      place();
    }
    if (cursor_ == 0 && maxLength_ == 16) c = upperCase(c);  // a first name starts with a capital
    if (cursor_ == 0 && maxLength_ == 3) {
      // An extension field is blanked before its first letter shows.
      putShortField(program_, "   ", startColumn_, startRow_);
      consoleBackspace(screen_);
      consoleBackspace(screen_);
    }
    at(cursor_) = static_cast<char>(c);
    screen_.putChar(c);
    ++cursor_;
    length_ = std::max(length_, cursor_);
    place();
  }

  Program& program_;
  Screen& screen_;
  const int maxLength_;
  const int fieldWidth_;
  std::string text_;  // maxLength + 1 bytes, NUL from the text's end on
  const int startColumn_, startRow_;
  int length_ = 0;
  int cursor_ = 0;
  bool insertMode_ = false;
  bool aborted_ = false;
};

bool holdsBlank(const std::string& word) { return word.find(' ') != std::string::npos; }

// An extended key is one key: its scan code is read with it.
bool readPromptKey(Program& program, uint8_t& code) {
  code = program.platform.rawKey();
  if (code != key::kExtended) return false;
  code = program.platform.rawKey();
  return true;
}

}  // namespace

int lineEdit(Program& program, std::string& buffer, bool keep, int maxLength, int fieldWidth) {
  return LineEditor(program, maxLength, fieldWidth).run(buffer, keep);
}

void askFirstName(Program& program, std::string& buffer) {
  Screen& s = program.screen;
  // The abort key here only starts the prompt again: the teacher menu opens
  // for the teacher word alone. An empty name (or one of blanks) is asked
  // again too: it names no pupil, and its files would be hidden ones (".trv").
  for (;;) {
    const int slot = showFirstNameScreen(program);
    s.setCursorInWindow(slot, 36, 2);
    s.normalCursor();
    if (lineEdit(program, buffer, false, 16, 17) == 0 && !isBlank(buffer)) break;
  }
  s.hideCursor();
}

int askWord(Program& program, std::string& buffer) {
  Screen& s = program.screen;
  s.normalCursor();
  int aborted = 0;
  do {
    showTeacherPrompt(program, "Mot corrigé :"_cp);
    s.setCursorInWindow(s.currentWindow, 18, 2);
    aborted = lineEdit(program, buffer, false, 17, 18);
  } while (buffer.empty() || holdsBlank(buffer));
  s.hideCursor();
  return aborted == 1 ? key::kAbort : 0;
}

int readDigit(Program& program, int column, int row, int low, int high) {
  Screen& s = program.screen;
  s.setCursor(column, row);
  s.normalCursor();
  int result = 0;
  for (;;) {
    uint8_t code = 0;
    const bool extended = readPromptKey(program, code);
    if (code == key::kAbort) {  // Ctrl+T, or Alt+T
      result = '0';
      break;
    }
    if (extended) continue;
    const int digit = code - '0';
    if (digit >= low && digit <= high) {
      s.putChar(code);
      result = code;
      break;
    }
  }
  s.hideCursor();
  return result;
}

int askExerciseNumber(Program& program) { return readDigit(program, 41, 8, 0, 4); }

int askSentenceNumber(Program& program) { return readDigit(program, 37, 10, 0, 4); }

int askYesNo(Program& program, int column, int row) {
  Screen& s = program.screen;
  s.setCursor(column, row);
  s.normalCursor();
  uint8_t answer = 0;
  for (;;) {
    uint8_t code = 0;
    if (readPromptKey(program, code)) continue;
    answer = upperCase(code);
    if (answer == 'O' || answer == 'N') break;
  }
  s.putChar(answer);
  s.hideCursor();
  return answer == 'O' ? 1 : 0;
}

void putShortField(Program& program, std::string_view text, int column, int row) {
  Screen& s = program.screen;
  s.selectScheme(14);
  const std::size_t n = std::min<std::size_t>(text.size(), 3);
  for (std::size_t i = 0; i < n; ++i) {
    s.setCursor(column + static_cast<int>(i), row);
    s.putCharAttr(static_cast<uint8_t>(text[i]), s.scheme.boxAttr);
  }
}

}  // namespace exo
