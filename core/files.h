// The data files: exercise files (one Exercise), results files (the
// ResultsTable and 8 reserved bytes) and work files (the WorkLog). A file is
// its block's bytes and nothing else, moved without any translation (CR, LF
// and 1Ah are ordinary bytes).
//
// Every file lives in the class folder (program.settings.folder). A file name
// is CP437, as the teacher typed or picked it; on disk it is the same name in
// UTF-8 ("L\x82a.trv" is the file Léa.trv). Names are matched without regard
// to letter case, as on MS-DOS, where the programs come from: "ZABCOB1.EXO" finds
// zabcob1.exo, and saving PAUL.TRV beside paul.trv writes paul.trv. A name
// that is not a plain file name of the class folder (isPlainFileName) is
// refused, so no name reaches outside it.
//
// Nor does a symbolic link: one that leads to an entry inside the class
// folder (links to links followed) stands for that entry, so a load reads it
// and a save writes it, the link staying as it is; a deletion removes the
// link itself. Any other link (out of the folder, dangling, a loop) is never
// listed and never followed: a load of it fails, and so does a save over it
// or its deletion.
//
// Each operation reports its own failure and returns whether it succeeded:
// - a load that fails shows message box 4 ("Lecture Fichier" / "impossible !")
//   with the teacher's input mode, then sets the live one; its block is
//   unchanged. A missing file, a directory, a file that may not be written
//   (read-only) and a refused name all fail.
// - a save or a deletion that fails shows message box 1 ("Erreur sur" /
//   "le périphérique...") with the teacher's input mode, then puts the mode back
//   as it was. A read-only file is neither written nor deleted.
// The teacher's input mode keeps the key that closes the box out of a pupil's work.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data.h"

namespace exo {

class Program;

inline constexpr std::string_view kExerciseExtension = "EXO";
inline constexpr std::string_view kResultsExtension = "res";
inline constexpr std::string_view kWorkExtension = "trv";

// Loads read up to the block's size from the start of the file: a shorter
// file fills the beginning of its block and leaves the rest as it was; bytes
// beyond the size are not read. Exercise 0 to 3 of the ExerciseBook, with the
// record layout of the program's engine.
bool loadExercise(Program& program, std::string_view name, int exercise);
// The 8 rows of the ResultsTable (the 8 reserved bytes are dropped);
// resultsRowCount is kept.
bool loadResults(Program& program, std::string_view name);
bool loadWork(Program& program, std::string_view name);
// The engine's four default exercise files into exercises 0 to 3; each one
// that cannot be loaded shows its own message box 4.
void loadDefaultExercises(Program& program);

// Saves write the block's bytes at the start of the file, through a
// temporary file renamed into place, so that no half-written file is ever
// left. A longer existing file keeps its bytes behind the block, and its
// permissions; a new file is readable and writable.
bool saveExercise(Program& program, std::string_view name, int exercise);
// The 8 rows and 8 reserved bytes, written as zeros.
bool saveResults(Program& program, std::string_view name);
bool saveWork(Program& program, std::string_view name);
bool deleteFile(Program& program, std::string_view name);

// The name that the automatic saves build from a first name: its first 8
// characters (all of it when shorter), ".", the extension. A character that
// cannot stand in a file name (a control character, '/', '\', '*', '?')
// becomes '_'. A first name that is empty or blanks alone (the eighth row of
// a results file loaded over a full table may have none) gives "SANSNOM", not
// a hidden file ".res".
inline constexpr std::string_view kNamelessName = "SANSNOM";
std::string automaticName(std::string_view firstName, std::string_view extension);

// The saves that keep what would otherwise be lost (as the program ends,
// before a load replaces it, when a full table is emptied): they show no
// message box, their caller tells the user. Each gives the path written, or
// none with the system's error number in error.
//
// Bytes as a new file of a folder, under nameFor(number) for the first number
// from first on whose name no entry of the folder takes (letter case
// ignored): no existing file is ever replaced, not even one that another
// program of the folder makes meanwhile (the next number is taken then).
std::optional<std::filesystem::path> saveAsNewFile(const std::filesystem::path& folder,
                                                   const std::function<std::string(unsigned)>& nameFor,
                                                   unsigned first, std::span<const uint8_t> bytes, int& error);
// The results recorded since the table was last saved, loaded or emptied
// (ResultsTable::recordedRows: the other rows of the file are empty), as a
// new file named after the last of them: its automatic name, or numberedName
// from 1 on when that is taken. They count as saved afterwards.
std::optional<std::filesystem::path> saveRecordedResults(Program& program, int& error);
// An exercise as a new file named after the file it was last loaded from or
// saved to, with a number from 1 on ("LUNDI.EXO" gives "LUNDI1.EXO"); it
// counts as saved under that name afterwards.
std::optional<std::filesystem::path> saveExerciseAsNewFile(Program& program, int exercise, int& error);
// What they write and the names they take (number n of the sequence).
std::array<uint8_t, kResultsFileSize> recordedResultsBytes(const Program& program);
std::string recordedResultsName(const Program& program, unsigned number);
std::string changedExerciseName(const Program& program, int exercise, unsigned number);
// The WorkLog, as saveWork writes it.
std::optional<std::filesystem::path> saveWorkQuietly(Program& program, std::string_view name, int& error);
// The automatic name with a number: the first name cut short so that its
// characters and the number still fit the 8 characters before the dot
// ("MARIE1.res", "CHRISTO1.res", "CHRIST10.res"); number 0 gives automaticName.
std::string numberedName(std::string_view firstName, std::string_view extension, unsigned number);

// The temporary files of the saves: ".exo-PID-N.tmp", written by process PID
// and renamed into place once whole. The process that wrote one, for such a
// name; no list of the program shows them.
std::optional<int> temporaryFileOwner(std::string_view name);
// At start-up: removes the temporary files that a killed save left in the
// class folder, those whose process no longer runs (several programs may work
// in one folder). Only regular files are removed, never through a symbolic link.
void removeStaleTemporaryFiles(const Program& program);

// The entry of a folder that a file name (CP437) stands for, as every load,
// save and deletion finds it: the entry of that exact name, else the entry
// whose name matches it ignoring letter case (the first in name order; a
// symbolic link only when it leads inside the folder), else the name itself,
// for a new file. None for a name that is not a plain file name.
std::optional<std::filesystem::path> entryForName(const std::filesystem::path& folder, std::string_view name);

// What a load or a save of an entry of a folder goes through to: the entry
// itself when it is no symbolic link (or does not exist); for a link, the
// entry it leads to (links to links followed) when that exists inside the
// folder. None for a link that leads out of the folder, nowhere, or round in
// a loop: the program acts on no such entry.
std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& folder,
                                                const std::filesystem::path& entry);

// A plain file name of the class folder: not empty, not "." or "..", and
// without a control character (NUL included), a path separator ('/', '\') or
// a wildcard ('*', '?').
bool isPlainFileName(std::string_view name);

// Whether a name matches the mask "*." + extension as the MS-DOS directory search
// matched it: letter case and trailing blanks of the
// extension are ignored; '*' matches the rest of the extension, so "*"
// matches every name, with or without a dot; '?' matches one character or
// none at the end. A name's extension is what follows its last dot.
bool matchesExtension(std::string_view name, std::string_view extension);

// The entries of the class folder (files, folders and every other kind) that
// match "*." + extension, with their names as they are on disk, in CP437,
// sorted without regard to letter case. Names that have no CP437 form, are
// longer than 12 characters, or are not plain file names are left out, and
// so are symbolic links that do not lead inside the folder.
std::vector<std::string> listFiles(const Program& program, std::string_view extension);

}  // namespace exo
