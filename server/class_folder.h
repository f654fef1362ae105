// The class folder as exo-lancer finds it, and each program's folder in it
// with the default exercises that it lacks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exo::server {

// The program's folder of the class folder: objet, phrase, pronom, sujet.
std::string programFolder(std::string_view program);

// The class folder: given, else $EXO_CLASS_DIR, else ~/Exercices de grammaire;
// made when it does not exist. notes gets what the teacher should read (the
// folder made, data files lying at its top as an earlier version left them).
// nullopt and a French message when it cannot be used (not a folder, not
// writable, cannot be made).
std::optional<std::filesystem::path> classFolder(const std::string& given, std::string& error,
                                                 std::vector<std::string>& notes);

// Makes the program's folder when it is missing and copies there the default
// exercise files it lacks, with exo-fichiers completer beside this program
// (a file that is there, whatever the letter case of its name, is never
// touched). False and a French message when it could not.
bool completeProgramFolder(const std::filesystem::path& classDir, std::string_view program, std::string& error);

}  // namespace exo::server
