// A class folder taken elsewhere and brought back with its files' dates (the
// class report dates a sitting by its file's modification time): one ZIP
// archive, written and read by libarchive, which every system opens without
// anything to install (exo-fichiers archiver, extraire).
#pragma once

#include <filesystem>
#include <iosfwd>

namespace exo::tool {

// The regular files and folders of the class folder, their names from it
// ("objet/LUNDI.res") and their modification times, into a new archive
// (an existing file is never replaced). Symbolic links, other kinds of
// entries, the programs' temporary files and files larger than the tool
// reads are left out, each named on err. 0 done, 1 nothing written.
int archiveClass(const std::filesystem::path& folder, const std::filesystem::path& archive, std::ostream& out,
                 std::ostream& err);

// The files and folders of an archive (ZIP, or tar, gzipped or not) into
// the class folder, made if missing, each file with its modification time.
// No entry is written outside the folder: an archive with an absolute name
// or a ".." is refused whole, a link of the archive is not made, and no
// folder of the class that is a symbolic link is gone through. A file that
// is there with the same bytes is left as it is; one that differs is
// replaced only when replace is given (each named), otherwise nothing is
// written. 0 done, 1 refused or failed.
int extractClass(const std::filesystem::path& archive, const std::filesystem::path& folder, bool replace,
                 std::ostream& out, std::ostream& err);

}  // namespace exo::tool
