/*
 * Reads the environment and the current directory into one settings value, stopping at the first
 * one refused. Each rule sits in a function that takes plain strings, so it can be called without
 * touching the environment. Only the last function calls getenv, and it puts the reason of a
 * refusal in the caller's error string.
 */
#include "platform/settings/settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/cp437.h"
#include "core/text.h"

namespace exo {

namespace {

constexpr std::size_t kFirstNameLength = 16;  // the first-name prompt takes 16 characters

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool isFin(std::string_view cp437) { return upperAscii(cp437) == "FIN"; }

}  // namespace

TeacherWord teacherWord(const char* utf8Value) {
  // The default word is returned without going through the checks below.
  if (utf8Value == nullptr || *utf8Value == '\0') return {std::string(kDefaultTeacherWord), {}};
  const auto cp437 = utf8ToCp437(utf8Value);
  if (!cp437) return {{}, "il contient un caractère que le programme ne sait pas afficher"};
  for (const char c : *cp437) {
    // Where char is signed, an accented letter such as 82h would be negative and pass for a
    // control character without this cast.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return {{}, "il contient un caractère de contrôle"};
    // The keyboard types the no-break space as a space.
    if (b == 0xFF) return {{}, "il contient une espace insécable, que le clavier tape comme une espace"};
  }
  // The prompt asks again for a name of blanks alone.
  if (isBlank(*cp437)) return {{}, "il n'a que des espaces"};
  if (cp437->find('.') != std::string::npos) return {{}, "il contient un point, qui termine la saisie du prénom"};
  // CP437 has one byte per character, so size() counts characters: "é" counts as 1 here, though it
  // takes 2 bytes in UTF-8.
  if (cp437->size() > kFirstNameLength) return {{}, "il a plus de 16 caractères"};
  if (isFin(*cp437)) return {{}, "c'est le mot FIN, qui termine le programme"};
  return {*cp437, {}};
}

std::optional<bool> soundSetting(const char* value) {
  if (value == nullptr || *value == '\0') return true;
  const std::string word = upperAscii(value);
  if (word == "OUI") return true;
  if (word == "NON") return false;
  return std::nullopt;
}

std::filesystem::path rescueFolder(const char* stateHome, const char* home) {
  std::filesystem::path state;
  // A relative or empty XDG_STATE_HOME is passed over and HOME is tried. With HOME=/home/x the
  // result is /home/x/.local/state/exo-grammaire/secours.
  if (stateHome != nullptr && stateHome[0] == '/') {
    state = stateHome;
  } else if (home != nullptr && home[0] == '/') {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return state / "exo-grammaire" / "secours";
}

std::optional<StartSettings> settingsFromEnvironment(std::string& error) {
  StartSettings settings;
  TeacherWord word = teacherWord(std::getenv("EXO_TEACHER_WORD"));
  if (!word.problem.empty()) {
    error = "EXO_TEACHER_WORD ne convient pas : " + word.problem +
            ". Le mot du maître doit pouvoir être tapé à l'invite du prénom.";
    return std::nullopt;
  }
  settings.program.teacherWord = std::move(word.cp437);
  // With an error code, current_path reports a failure, such as a deleted directory, without
  // throwing.
  std::error_code ec;
  settings.program.folder = std::filesystem::current_path(ec);
  if (ec) {
    error = "le dossier courant est inaccessible : " + ec.message();
    return std::nullopt;
  }
  settings.program.rescueFolder = rescueFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  settings.printer = printerDestination(std::getenv("EXO_PRINTER"), std::getenv("PATH"));
  const char* sound = std::getenv("EXO_SON");
  const std::optional<bool> soundOn = soundSetting(sound);
  if (!soundOn) {
    // sound cannot be null here, since soundSetting accepts null as true.
    error = "EXO_SON ne convient pas : « " + std::string(sound) + " ». Valeurs possibles : oui ou non.";
    return std::nullopt;
  }
  settings.sound = *soundOn;
  const char* noColor = std::getenv("NO_COLOR");
  settings.monochrome = noColor != nullptr && *noColor != '\0';
  return settings;
}

}  // namespace exo
