// The settings of a program, read once from the environment by its platform's
// entry (the terminal's runInTerminal, a web seat's), with the same checks
// and refusals for every entry:
//   EXO_TEACHER_WORD  the word that opens the teacher menu at the first-name
//                     prompt (unset or empty: MAZU);
//   EXO_PRINTER       where printouts go (see printer_destination.h);
//   EXO_SON           oui (unset or empty too): the menu tone sounds through
//                     the sound card; non: it is silent;
//   NO_COLOR          set and not empty: the screens in monochrome;
// the class folder, the current directory, and the rescue folder (below). No
// terminal library here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"
#include "platform/settings/printer_destination.h"

namespace exo {

// The teacher word in CP437, or why it cannot be used: it must be possible to
// type it at the first-name prompt (at most 16 characters, no full stop, which
// ends the input, no control character, every character with a CP437 form)
// and it must not be "FIN", which ends the program. The reason is French and
// never shows the word.
struct TeacherWord {
  std::string cp437;
  std::string problem;  // empty when the word is usable
};
TeacherWord teacherWord(const char* utf8Value);

// Whether the tones sound (EXO_SON; value may be null): oui or non, in any
// letter case; nullopt for any other value.
std::optional<bool> soundSetting(const char* value);

// The rescue folder: exo-grammaire/secours in $XDG_STATE_HOME (an absolute
// path; values may be null), else in ~/.local/state; none without either.
std::filesystem::path rescueFolder(const char* stateHome, const char* home);

// Every setting of a program's start.
struct StartSettings {
  Settings program;            // the teacher word and the class folder
  PrinterDestination printer;  // EXO_PRINTER (and lp on the PATH)
  bool sound = true;           // EXO_SON
  bool monochrome = false;     // NO_COLOR
};

// The settings, or nullopt with a French message in error (the first setting
// refused, in the order above).
std::optional<StartSettings> settingsFromEnvironment(std::string& error);

}  // namespace exo
