// The file selector: the dialog in which the teacher names the file that a
// teacher-menu command loads, saves or deletes. It lists the entries of the
// class folder that match "*." + extension, lets the teacher move through the
// list or type a new name, and asks for confirmation (CONFIRMER / ANNULER).
//
// The extension is the caller's buffer ("EXO", "res", "trv", or "*" and two
// spaces); in load and delete mode the teacher may retype it, and the change
// lasts for the rest of the caller's command. A new name typed empty is asked
// again; one typed without an extension takes the mask's ("LUNDI" in a list
// of "*.res" is LUNDI.res), unless the mask holds a wildcard. Each operation returns 0 with
// the confirmed name in name (CP437), or -2 when the teacher abandoned the
// choice with the abort key. Its keys are never logged: the selector runs
// with the teacher's input mode and puts the mode back as it found it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exo {

class Program;

inline constexpr int kSelectorConfirmed = 0;
inline constexpr int kSelectorAbandoned = -2;

// The most names the list holds; the new-name entry follows them.
inline constexpr int kMaxListedNames = 499;
inline constexpr std::string_view kNewNameEntry = "--------.---";
// The drive letter shown in the mask: the class folder stands for a hard disk.
inline constexpr char kDriveLetter = 'C';

// After ANNULER: retype the extension, then list again.
int selectFileToLoad(Program& program, std::string& extension, std::string& name);
// After ANNULER: list again.
int selectFileToSave(Program& program, std::string& extension, std::string& name);
// Retype the extension first (the abort key there abandons), then list; after
// ANNULER, retype the extension and list again.
int selectFileToDelete(Program& program, std::string& extension, std::string& name);

// The entries of one list: the first 499 matching names of the class folder,
// then the new-name entry.
std::vector<std::string> selectorEntries(const Program& program, const std::string& extension);

}  // namespace exo
