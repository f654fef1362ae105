// The settings of a program started in a terminal, read from the environment:
//   EXO_TEACHER_WORD  the word that opens the teacher menu at the first-name
//                     prompt (unset or empty: MAZU);
//   EXO_SON           oui (unset or empty too): the menu tone sounds through
//                     the sound card; non: it is silent;
// the class folder, the current directory, and the rescue folder (below).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/program.h"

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

// The settings, or nullopt with a French message in error.
std::optional<Settings> settingsFromEnvironment(std::string& error);

}  // namespace exo
