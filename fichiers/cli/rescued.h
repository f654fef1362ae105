// The files that the programs put in the rescue folder when a save at their
// end could not write them into the class folder (core/safekeeping.h): one
// folder per run of a program, with the file "dossier" that names the folder
// they belong to.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace exo::tool {

// What waits in the rescue folder, run by run: for which folder, from which
// program and when, each file and what it holds. Nothing at all when nothing
// waits (the launcher shows the text only then). 0, or 1 when the folder
// cannot be read.
int showRescued(const std::filesystem::path& rescueFolder, std::ostream& out, std::ostream& err);

// Puts each file back into the folder it belongs to, under its name or, when
// that is taken (letter case ignored), under the name with a number, as the
// programs number their saves: no file is ever replaced. A file put back
// leaves the rescue folder, and so does a run's folder once it is empty.
// 0 when every file was put back (or none waits), 1 when one could not be.
int putBackRescued(const std::filesystem::path& rescueFolder, std::ostream& out, std::ostream& err);

}  // namespace exo::tool
