// Keys scripted as a pupil or a teacher presses them on the headless
// platform: the moves a menu's memory asks for to reach an item, the gap
// cursor's moves and the opening of a turn, and the screen read back. The
// session tests and the pictures of the teacher's guide both script with it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/program.h"
#include "platform/headless/headless.h"

namespace exo {

class KeyScript {
 public:
  // Only references are kept: the platform and the program may be made after.
  KeyScript(HeadlessPlatform& platform, Program& program) : platform_(platform), program_(program) {}

  void enter() { platform_.key(key::kEnter); }
  void abortKey() { platform_.key(key::kAbort); }
  void anyKey() { platform_.key(' '); }
  void type(std::string_view cp437) { platform_.type(cp437); }
  void right(int n = 1) { repeat(key::kRight, n); }
  void left(int n = 1) { repeat(key::kLeft, n); }
  void down(int n = 1) { repeat(key::kDown, n); }

  // A first name at the prompt; the run that follows opens every menu on its first item.
  void firstName(std::string_view cp437) {
    type(cp437);
    enter();
    newRun();
  }
  void newRun() {
    memory_.clear();
    lastVariant_ = -1;
  }
  // Moves the highlight of a menu to an item, from the item the menu opens on.
  void highlight(Menu menu, int box, int item, int variant = 0) {
    const int count = itemCount(program_, menu, box, variant);
    int& remembered = memory_[{menu, box}];
    int from = remembered == 0 ? 1 : remembered;
    const bool pronounBox = menu == Menu::kActionBoxes && box == 3;
    if (pronounBox && program_.differences().menuVariants && variant != lastVariant_) from = 1;
    repeat(menu == Menu::kTeacher ? key::kDown : key::kRight, ((item - from) % count + count) % count);
    remembered = item;
    if (pronounBox) lastVariant_ = variant;
  }
  // Chooses an item of a menu.
  void pick(Menu menu, int box, int item, int variant = 0) {
    highlight(menu, box, item, variant);
    enter();
  }
  // The gap cursor starts on gap 0 (the second end on the first end's gap).
  void gap(int moves) {
    if (moves >= 0) right(moves);
    else left(-moves);
    enter();
  }

  // ----- A pupil's moves, the same in every program -----
  // A first name, "Exercices" in the pupil's menu, then the exercise.
  void startExercise(std::string_view cp437Name, int exercise = 1) {
    firstName(cp437Name);
    pick(Menu::kPupil, 1, 2);
    pick(Menu::kExerciseChoice, 1, exercise);
  }
  // The empty box of the first action box, then the two gaps around the
  // group (the second counted from the first).
  void colour(int start, int end) {
    pick(Menu::kActionBoxes, 1, 5);
    gap(start);
    gap(end - start);
  }
  // "0" in the first action box: no group (is) left.
  void zero() { pick(Menu::kActionBoxes, 1, 7); }

  // ----- The screen -----
  bool screenHas(const std::string& cp437) const {
    for (int r = 0; r < kScreenRows; ++r) {
      if (platform_.row(r).find(cp437) != std::string::npos) return true;
    }
    return false;
  }
  std::string dump() const {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) out += cp437ToUtf8(platform_.row(r), true) + "\n";
    return out;
  }

 private:
  void repeat(uint8_t scan, int n) {
    for (int i = 0; i < n; ++i) platform_.extended(scan);
  }

  HeadlessPlatform& platform_;
  Program& program_;
  std::map<std::pair<Menu, int>, int> memory_;
  int lastVariant_ = -1;
};

}  // namespace exo
