// Keyboard input: the key codes, the key reader with its three input modes
// (live keys logged into the WorkLog, replay from it, teacher keys not
// logged), the menu selection, the line editor and its prompts, the message
// boxes and the sounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data.h"

namespace exo {

class Program;

namespace key {
inline constexpr uint8_t kExtended = 0;
inline constexpr uint8_t kCtrlB = 2;
inline constexpr uint8_t kBell = 7;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kAbort = 20;  // Ctrl+T
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kFullStop = 46;
// Scan codes, read after kExtended.
inline constexpr uint8_t kAltT = 20;
inline constexpr uint8_t kF1 = 59;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
}  // namespace key

// The key reader: every input of the driver, the engines and the menus.
uint8_t readKey(Program& program);

// Where a wait for any key takes it from: the keyboard itself (never logged
// nor replayed) or the key reader.
enum class KeySource : uint8_t { Keyboard, KeyReader };

// Every wait for any key (message boxes, pages, help screens, verdicts...):
// an extended key is one key, read whole, so that its scan code reaches no
// later input; through the key reader both of its bytes are logged and a
// replay takes both. Gives the key's code, or for an extended key the abort
// key when it is Alt+T and kExtended for any other.
uint8_t waitForAnyKey(Program& program, KeySource source);

// While it lives, the key reader takes the teacher's keys: they are neither
// logged into a pupil's work nor taken from it. The mode before is put back.
class TeacherKeys {
 public:
  explicit TeacherKeys(Program& program);
  ~TeacherKeys();
  TeacherKeys(const TeacherKeys&) = delete;
  TeacherKeys& operator=(const TeacherKeys&) = delete;

 private:
  Program& program_;
  InputMode saved_;
};

// Menu selection. variant matters only for the action boxes in exo-objet.
int itemCount(Program& program, Menu menu, int box, int variant);
int selectItem(Program& program, Menu menu, int box, int variant);
void drawMenu(Program& program, Menu menu, int item, int box, int variant);

// Sounds.
void playTone(Program& program, unsigned frequency, double seconds);
void menuTone(Program& program);
void bell(Program& program);

// Message boxes 1 to 5, over the current window.
void messageBox(Program& program, int code);

// The line editor: 0 when the edit ended with Enter or the full stop, 1 with
// the abort key. The text is CP437.
int lineEdit(Program& program, std::string& buffer, bool keep, int maxLength, int fieldWidth);

// Prompts.
void askFirstName(Program& program, std::string& buffer);
int askWord(Program& program, std::string& buffer);
int readDigit(Program& program, int column, int row, int low, int high);
int askExerciseNumber(Program& program);
int askSentenceNumber(Program& program);
int askYesNo(Program& program, int column, int row);
void putShortField(Program& program, std::string_view text, int column, int row);

}  // namespace exo
