// One program's whole state: the platform it runs on, its screen, its data
// model, the state of its key reader and menus, the driver's variables, the
// login loop's session and its engine. A test creates one afresh.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/data.h"
#include "core/engine.h"
#include "core/screen.h"
#include "platform/platform.h"

namespace exo {

inline constexpr std::string_view kDefaultTeacherWord = "MAZU";

struct Settings {
  std::string teacherWord{kDefaultTeacherWord};  // CP437, compared ignoring letter case
  std::filesystem::path folder = ".";            // the class folder: every data file lives here
  // Where the saves at the end put what they could not write into the class
  // folder, to be put back later (empty: nowhere). Outside the class folder.
  std::filesystem::path rescueFolder;
};

// The key reader's own variable.
struct KeyReaderState {
  uint8_t lastReplayedCode = 0;
};

// Menu selection state: the item last highlighted in each (menu, box), the
// pronoun box's last variant and what the menu drawer highlighted last.
struct MenuState {
  std::array<uint8_t, 30 * 5> menuMemory{};
  uint8_t lastPronounVariant = 0;
  Menu highlightMenu = Menu::kNone;
  int highlightBox = 0, highlightItem = 0;
};

// Variables of the exercise driver that live for the whole program.
struct DriverVariables {
  uint8_t lastBox = 1;
  uint8_t chosenKind = 0;
  uint8_t chosenPronoun = 0;
  uint8_t chosenGap = 0;
};

// The sentence record as it was before the exercise editor wrote into it:
// put back byte for byte when the recording run that follows does not end
// with the answer recorded.
struct EditedSentence {
  uint8_t exercise = 0, sentence = 0;
  std::array<uint8_t, kMaxRecordSize> record{};
};

// The login loop's locals.
struct Session {
  std::string typedName;  // CP437, at most 16 characters
  std::string pupilName;  // the last pupil's first name
  bool autoSave = false;
  EditedSentence editedSentence;
  bool turnInProgress = false;  // a live pupil's turn has started and not yet ended
  bool recordingInProgress = false;  // a recording run of the editor's sentence has started and not yet ended
};

// What the program tells as it ends, once its terminal is given back: a line
// (French, UTF-8) for each file saved as it ended or that could not be,
// whether a save failed, and the signal that ended it (0 for "FIN").
struct EndReport {
  std::vector<std::string> lines;
  bool saveFailed = false;
  int signal = 0;
  std::filesystem::path rescued;  // the folder of this run in the rescue folder, once made
};

class Program;
using EngineFactory = std::unique_ptr<Engine> (*)(Program&);

class Program {
 public:
  Program(Platform& platform, EngineFactory makeEngine, Settings settings = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Engine& engine() { return *engine_; }
  const Engine& engine() const { return *engine_; }
  const CoreDifferences& differences() const { return engine_->differences(); }
  ProgramState& state() { return data.state; }

  Platform& platform;
  Settings settings;

 private:
  std::unique_ptr<Engine> engine_;  // made before the data model, which takes its layout

 public:
  Screen screen;
  DataModel data;
  KeyReaderState keyReader;
  MenuState menus;
  DriverVariables driver;
  Session session;
  EndReport endReport;
};

}  // namespace exo
