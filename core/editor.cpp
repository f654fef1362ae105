// The exercise editor: the teacher picks an exercise and a sentence, types
// the sentence, and records its answer in a recording run of the exercise
// driver, which the login loop carries out.
#include <algorithm>
#include <array>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/teacher.h"

namespace exo {

namespace {

constexpr int kLeft = 6, kTop = 1, kWidth = 68, kHeight = 23;
constexpr int kStoredTextLine = 12, kStoredTextColumn = 3, kStoredTextWidth = 62, kStoredTextLines = 4;
constexpr int kBoxLine = 16, kBoxColumn = 2, kBoxWidth = 64;
constexpr int kFieldLine = 17, kFieldColumn = 4, kFieldWidth = 60;
constexpr int kLongestWord = 29;

constexpr std::array<std::string_view, 3> kTitle = {
    "┌─────────────┐"_cp,
    "│ Menu 'MAZU' │"_cp,
    "└─────────────┘"_cp,
};
constexpr std::array<std::string_view, 3> kInstruction = {
    "Ecrivez votre phrase sans tenir compte des césures, sans"_cp,
    "majuscules (sauf noms propres), ni point final."_cp,
    "Appuyez sur une touche..."_cp,
};

// The editor window, its slot in currentWindow.
class EditorScreen {
 public:
  // The old window is closed before the new one opens, and the scheme is selected first because
  // openWindow is given its colours. The window is not closed again by this class.
  explicit EditorScreen(Program& program) : s_(program.screen) {
    s_.closeCurrentWindow();
    s_.selectScheme(12);
    slot_ = s_.openWindow(kLeft, kTop, kWidth, kHeight, s_.scheme.boxAttr, s_.scheme.shadowAttr);
    s_.currentWindow = slot_;
    for (int i = 0; i < 3; ++i) write(26, 2 + i, kTitle[static_cast<std::size_t>(i)]);
    write(3, 7, "Numéro de l'exercice (1 à 4) :"_cp);
    write(3, 9, "Numéro de phrase (1 à 4) :"_cp);
    write(1, 11, repeat("─"_cp, kWidth - 2));
    drawBox();
  }

  // The stored text, broken at spaces into lines of at most 62 columns.
  void showStoredText(std::string_view text) {
    for (int line = 0; line < kStoredTextLines && !text.empty(); ++line) {
      std::size_t cut = text.size();
      if (cut > kStoredTextWidth) {
        // The search includes index 62, so a line of exactly 62 characters followed by a space
        // stays whole. A longer stretch without a usable space is cut at 62, which keeps each line
        // moving forward.
        cut = text.rfind(' ', kStoredTextWidth);
        if (cut == std::string_view::npos || cut == 0) cut = kStoredTextWidth;
      }
      write(kStoredTextColumn, kStoredTextLine + line, text.substr(0, cut));
      text.remove_prefix(cut);
      // Drops the space at the break, so that the next line does not begin with it.
      if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
  }

  void showInstruction() {
    drawBox();
    for (int i = 0; i < 3; ++i) write(kFieldColumn, kFieldLine + i, kInstruction[static_cast<std::size_t>(i)]);
  }

  // The empty sentence box with the cursor on its first cell.
  void placeField() {
    drawBox();
    s_.setCursorInWindow(slot_, kFieldColumn, kFieldLine);
    s_.normalCursor();
  }

 private:
  static std::string repeat(std::string_view c, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += c;
    return out;
  }
  void write(int column, int line, std::string_view text) {
    s_.windowText(slot_, column, line, text, s_.scheme.boxAttr, 0);
  }
  void drawBox() {
    const std::string inner = repeat(" ", kBoxWidth - 2);
    const std::string rule = repeat("─"_cp, kBoxWidth - 2);
    const std::string side("│"_cp);
    write(kBoxColumn, kBoxLine, std::string("┌"_cp) + rule + std::string("┐"_cp));
    for (int line = kBoxLine + 1; line < kBoxLine + 4; ++line) write(kBoxColumn, line, side + inner + side);
    write(kBoxColumn, kBoxLine + 4, std::string("└"_cp) + rule + std::string("┘"_cp));
  }

  Screen& s_;
  int slot_ = 0;
};

// Runs of spaces become one space, and a space at the end goes.
std::string singleSpaces(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // A run at the start also shrinks to one space but is not removed.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The editor leaves without a run; the teacher menu goes on.
void leaveEditor(ProgramState& st) {
  st.inputMode = InputMode::kLive;
  st.runRequest = RunRequest::kNone;
  st.panelMode = PanelMode::kCounters;
}

}  // namespace

// Prepares typed text for storing. Overlong words are split first, then spaces are reduced, and
// the comma step needs a second reduction because its swap can put two spaces side by side.
std::string normaliseSentence(std::string_view typed, bool moveCommaSpace) {
  std::string text(typed);
  int run = 0;
  for (char& c : text) {
    run = c == ' ' ? 0 : run + 1;
    if (run > kLongestWord) {
      // The 30th character in a row is overwritten, not pushed along, so the text never outgrows
      // its field. A word of 35 letters becomes 29 letters, a space and the last 5.
      c = ' ';
      run = 0;
    }
  }
  text = singleSpaces(text);
  if (!moveCommaSpace) return text;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    // "a , b" becomes "a,  b" here, and the final pass makes it "a, b".
    if (text[i] == ' ' && text[i + 1] == ',') std::swap(text[i], text[i + 1]);
  }
  return singleSpaces(text);
}

// Only prepares the recording: it stores the sentence, clears its key and sets the state that
// makes the driver record. A cancelled entry returns before the book is changed.
void exerciseEditor(Program& program) {
  ProgramState& st = program.state();
  EditorScreen screen(program);
  const int exercise = askExerciseNumber(program) - '0';
  // A 0 leaves the editor here, whereas for the sentence number below it only repeats the
  // question.
  if (exercise == 0) return leaveEditor(st);
  st.currentExercise = static_cast<uint8_t>(exercise - 1);
  int sentence = 0;
  while (sentence == 0) sentence = askSentenceNumber(program) - '0';
  st.currentSentence = static_cast<uint8_t>(sentence - 1);

  screen.showStoredText(program.data.book.text(st.currentExercise, st.currentSentence));
  screen.showInstruction();
  waitForAnyKey(program, KeySource::Keyboard);
  screen.placeField();
  std::string typed;
  const int aborted = lineEdit(program, typed, false, kMaxTextLength, kFieldWidth);
  program.screen.hideCursor();
  if (aborted == 1) return leaveEditor(st);

  const std::string text = normaliseSentence(typed, program.differences().editorMovesCommaSpace);
  // The snapshot must be taken before anything is cleared. It lives in the session because the
  // recording run takes place after this function has returned.
  EditedSentence& before = program.session.editedSentence;
  before.exercise = st.currentExercise;
  before.sentence = st.currentSentence;
  std::copy_n(program.data.currentRecord(), program.data.book.layout().recordSize, before.record.begin());
  // An empty entry keeps the stored sentence, so the teacher can record a new answer without
  // retyping it.
  if (!text.empty()) {
    program.data.clearSentence();
    setFieldText(program.data.currentRecord(), kTextSize, text);
  }
  // Needed for the empty entry, where clearSentence has not run: the old answer must go before a
  // new one is recorded.
  program.data.clearAnswerKey();
  // In this mode the driver keeps the exercise and sentence chosen above instead of asking.
  st.inputMode = InputMode::kTeacher;
  st.runRequest = RunRequest::kRun;
  st.panelMode = PanelMode::kInstructions;
}

// Puts back the text and both keys as they were before the last edit. The place comes from the
// snapshot, not from the state, which a pupil's run sets back to 0. It needs a snapshot taken by
// exerciseEditor.
void restoreEditedSentence(Program& program) {
  const EditedSentence& before = program.session.editedSentence;
  std::copy_n(before.record.begin(), program.data.book.layout().recordSize,
              program.data.book.sentenceRecord(before.exercise, before.sentence));
}

}  // namespace exo
