// What exo-fichiers reads and writes: its inputs, read only from regular
// files (or the standard input) and never past a bound; its files, written
// all or nothing; its output, with the control characters of any text shown
// escaped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

namespace exo::tool {

// The most that the tool reads of one input. No text of exercises comes near
// it (four exercises take 2 kB), nor any data file (2000 bytes at most).
inline constexpr std::size_t kMaxInputSize = std::size_t{1} << 20;

// The bytes of a regular file (a symbolic link leads to it), at most
// kMaxInputSize of them. None, with the reason in why (naming the file),
// for a file that is missing or unreadable, a folder, anything else that is
// not a regular file (a device such as /dev/zero, a named pipe: neither is
// read, so nothing waits), or a file longer than the bound.
std::optional<std::vector<uint8_t>> readRegularFile(const std::filesystem::path& path, std::string& why);

// A stream (the standard input) read to its end, at most kMaxInputSize
// bytes; none, with the reason in why (naming it as `name`), past the bound.
std::optional<std::string> readStream(std::istream& in, std::string_view name, std::string& why);

// Why a call of the system failed (its errno), in French words.
std::string reason(int error);

// The name of a new temporary file, in the programs' own form
// (".exo-PID-N.tmp"), which their lists never show and which they clear away
// when the process is gone.
std::string temporaryName();

// A file's name as the tool's messages show it (see escapeControls).
std::string shownPath(const std::filesystem::path& path);

// One file to write. A new file gets the permissions given, or the usual
// ones (readable and writable, as the umask leaves them); a file replaced
// keeps its own.
struct FileToWrite {
  std::filesystem::path path;
  std::vector<uint8_t> bytes;
  std::optional<mode_t> newFileMode = std::nullopt;
  // The name that the user gave, when path is the entry that it stands for
  // (see entryAsTheProgramsFindIt); the messages about two targets name it.
  std::filesystem::path given = {};
};

// The entry that a file name stands for where the programs look for it: the
// entry of that very name when there is one, else an entry of its folder
// whose name matches it ignoring letter case ("UN.EXO" for un.exo), as the
// programs find their files, else the name itself. The path keeps the
// folder as given.
std::filesystem::path entryAsTheProgramsFindIt(const std::filesystem::path& given);

// Writes every file or none. Each target is checked first: it is a regular
// file that may be written (its owner-write bit set, as the programs ask of
// a file they write) or a new name in a folder that exists; a symbolic link
// stands for the file it leads to, which is written (the link stays). No
// file is given twice (under two names of one file, or two names that only
// letter case tells apart, which the programs take for one). Then each file
// is written to a temporary file of its own beside it (".exo-PID-N.tmp",
// the programs' own form, which their lists never show and which they clear
// away when the process is gone), and only when all are written are they
// renamed into place. False, with the reason in why, when one cannot be
// written: then no target was changed (only a rename refused after all the
// checks could leave the earlier ones done, and why names them).
bool writeFiles(std::span<const FileToWrite> files, std::string& why);

// Writes a file that must not exist: an entry of that name that is there, or
// that appears while the file is written, is never replaced.
enum class NewFile { Written, Exists, Failed };
NewFile writeNewFile(const FileToWrite& file, std::string& why);

// An output that passes its text on to another stream line by line, with
// the control characters and the bytes that are not UTF-8 of each line
// escaped (escapeControls); the line ends stay. The last line, when it has
// no line end, is passed on when the buffer is destroyed.
class EscapedLines : public std::streambuf {
 public:
  explicit EscapedLines(std::ostream& target) : target_(target) {}
  ~EscapedLines() override;
  EscapedLines(const EscapedLines&) = delete;
  EscapedLines& operator=(const EscapedLines&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void put(char c);
  std::ostream& target_;
  std::string line_;
};

}  // namespace exo::tool
