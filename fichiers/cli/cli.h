// exo-fichiers, the teachers' command-line tool for the data files: its
// commands, run on the given arguments (without the program's own name).
// Exit status: 0 done, 1 bad input (nothing was written), 2 bad command line.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "fichiers/io/tool_io.h"

namespace exo::tool {

// Every text that the commands write to out and err goes through
// EscapedLines: a control character of a file, a name or a line of a text
// reaches the terminal only escaped.
int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);

// Copies into the class folder each file of the defaults folder that it
// lacks (names compared without regard to letter case, as the programs find
// them), readable and writable; an entry that exists, or that appears while
// the copy is made, is never touched. The names copied, in name order.
std::vector<std::string> seedClassFolder(const std::filesystem::path& defaults, const std::filesystem::path& classFolder,
                                         std::string& why);

}  // namespace exo::tool
