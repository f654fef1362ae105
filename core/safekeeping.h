// What would be lost is kept: the results recorded since the table was last
// saved, loaded or emptied, an exercise changed since it was last loaded or
// saved, the work of a pupil's turn cut short. Each is saved as a new file of
// the class folder, never over a file (see saveAsNewFile), before a load
// replaces it, when a full table is emptied, and as the program ends; each
// file written is named in the program's end lines (EndReport).
//
// As the program ends, a save that fails is told in the end lines with the
// reason, and what it would have written goes to the rescue folder
// (Settings::rescueFolder), into a folder of its own for this run
// ("exo-objet-20250314-101500-4242"), with the file "dossier" that names the
// class folder the files belong to; `exo-fichiers remettre` puts them back.
// The rescue folder and its parents are made private (0700) when missing.
#pragma once

#include <string_view>

namespace exo {

class Program;

// Before a load replaces the results table, or a full table is emptied: the
// rows recorded since it was last saved or loaded (none: nothing to do).
// False when they could not be saved; nothing is shown, the caller keeps them.
bool keepRecordedResults(Program& program);
// Before a load replaces an exercise changed since it was last loaded or saved.
bool keepChangedExercise(Program& program, int exercise);

// As the program ends, in this order: the work of a live pupil's turn cut
// short (with automatic saving on: under the pupil's name, as at the end of a
// turn), every exercise changed and not saved since, the results recorded
// since the table was last saved, loaded or emptied. A recording run cut short
// puts its sentence back first, as one that ends without its answer does.
void saveWhatWouldBeLost(Program& program);

// The name of the folder of one run in the rescue folder: the program, the
// date and time, the process.
std::string rescueRunName(std::string_view program, long long unixTime, long process);

// The file in a run's folder that names the class folder its files belong to.
inline constexpr std::string_view kRescueDestinationFile = "dossier";

}  // namespace exo
