// exo-fichiers, the teachers' command-line tool for the data files: its
// commands, run on the given arguments (without the program's own name).
// Exit status: 0 done, 1 bad input (nothing was written), 2 bad command line.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace exo::tool {

int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);

// Writes every file through a temporary file in its folder, renamed into
// place once all are written: a failure leaves every target as it was.
// False, with the reason in why, when a file cannot be written.
struct FileToWrite {
  std::filesystem::path path;
  std::vector<uint8_t> bytes;
};
bool writeFiles(std::span<const FileToWrite> files, std::string& why);

// Copies into the class folder each file of the defaults folder that it
// lacks (names compared without regard to letter case, as the programs find
// them), readable and writable; an entry that exists is never touched. The
// names copied, in name order.
std::vector<std::string> seedClassFolder(const std::filesystem::path& defaults, const std::filesystem::path& classFolder,
                                         std::string& why);

}  // namespace exo::tool
