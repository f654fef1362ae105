#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <system_error>

#include "core/cp437.h"
#include "core/data.h"
#include "core/posix_file.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace exo {

namespace {

constexpr int kMaxListedNameLength = 12;
constexpr std::size_t kMaxNameStem = 8;           // the characters of a name before its dot
constexpr unsigned kMaxNameNumber = 9'999'999;    // a numbered name keeps a character of the first name

// Upper case of a CP437 character: ASCII letters and the accented letters
// that the code page has in both cases.
uint8_t upperCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x87: return 0x80;  // ç
    case 0x81: return 0x9A;  // ü
    case 0x82: return 0x90;  // é
    case 0x84: return 0x8E;  // ä
    case 0x86: return 0x8F;  // å
    case 0x91: return 0x92;  // æ
    case 0x94: return 0x99;  // ö
    case 0xA4: return 0xA5;  // ñ
    default: return c;
  }
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upperCase(static_cast<uint8_t>(x)) == upperCase(static_cast<uint8_t>(y));
         });
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(upperCase(static_cast<uint8_t>(c)));
  return out;
}

// Name order without regard to letter case; names that differ only in case
// keep one order.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  const std::string ua = upperCase(a), ub = upperCase(b);
  return ua != ub ? ua < ub : a < b;
}

bool forbiddenInName(uint8_t c) { return c < 0x20 || c == '/' || c == '\\' || c == '*' || c == '?'; }

// The CP437 form of a name on disk, when it has one that names it back.
std::optional<std::string> cp437Name(const std::string& diskName) {
  auto name = utf8ToCp437(diskName);
  if (!name || !isPlainFileName(*name) || cp437ToUtf8(*name) != diskName) return std::nullopt;
  return name;
}

// Whether a canonical path lies below a canonical folder.
bool liesInside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end();
}

}  // namespace

std::optional<fs::path> linkTarget(const fs::path& folder, const fs::path& entry) {
  struct stat st {};
  if (::lstat(entry.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return entry;
  std::error_code ec;
  const fs::path target = fs::canonical(entry, ec);
  if (ec) return std::nullopt;
  const fs::path home = fs::canonical(folder, ec);
  if (ec || !liesInside(target, home)) return std::nullopt;
  return target;
}

std::optional<fs::path> entryForName(const fs::path& folder, std::string_view name) {
  if (!isPlainFileName(name)) return std::nullopt;
  const std::string diskName = cp437ToUtf8(name);
  std::error_code ec;
  const fs::path exact = folder / diskName;
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  std::optional<std::string> match;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const auto entryName = cp437Name(entry);
    if (entryName && sameIgnoringCase(*entryName, name) && (!match || entry < *match) &&
        linkTarget(folder, it->path())) {
      match = entry;
    }
  }
  return match ? folder / *match : exact;
}

namespace {

// The path of a file of the class folder (see entryForName).
std::optional<fs::path> resolve(const Program& program, std::string_view name) {
  return entryForName(program.settings.folder, name);
}

// A file that may be written: a regular file whose owner-write bit is set
// (the read-only mark), and that this user may write.
bool writableFile(const struct stat& st, const fs::path& path) {
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
}


// Reads up to size bytes from the start of the file into block; false (and
// block untouched) when the file cannot be opened for reading and writing.
bool readBlock(const fs::path& path, uint8_t* block, std::size_t size) {
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (!file.valid() || ::fstat(file.get(), &st) != 0 || !writableFile(st, path)) return false;
  std::vector<uint8_t> bytes(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::copy_n(bytes.begin(), got, block);
  return true;
}

// A new temporary file in the folder; its name has the extension "tmp", so
// that no mask of a data file lists it.
std::optional<fs::path> createTemporary(const fs::path& folder, FileDescriptor& file) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path =
        folder / (".exo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.reset(fd);
      return path;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Writes the block over the start of the file (created when missing): the
// new content goes to a temporary file that replaces the file in one rename.
bool writeBlock(const fs::path& path, const uint8_t* block, std::size_t size) {
  FileDescriptor old(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (old.valid()) {
    if (::fstat(old.get(), &st) != 0 || !writableFile(st, path)) return false;
  } else {
    struct stat link {};
    if (errno != ENOENT || ::lstat(path.c_str(), &link) == 0) return false;  // unreadable, or a dangling link
  }
  const fs::path folder = path.parent_path();
  FileDescriptor temp(-1);
  const auto tempPath = createTemporary(folder, temp);
  if (!tempPath) return false;
  bool ok = writeAll(temp.get(), block, size);
  if (ok && old.valid() && st.st_size > static_cast<off_t>(size)) {
    // Keep the bytes behind the block.
    ok = ::lseek(old.get(), static_cast<off_t>(size), SEEK_SET) == static_cast<off_t>(size);
    std::array<uint8_t, 65536> chunk{};
    while (ok) {
      const ssize_t n = ::read(old.get(), chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      ok = writeAll(temp.get(), chunk.data(), static_cast<std::size_t>(n));
    }
  }
  if (ok && old.valid()) ok = ::fchmod(temp.get(), st.st_mode & 07777) == 0;
  ok = ok && ::fsync(temp.get()) == 0;
  ok = temp.close() && ok;
  ok = ok && ::rename(tempPath->c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath->c_str());
    return false;
  }
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());  // the rename itself on disk; a failure here loses nothing
  return true;
}

bool removeFile(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return false;  // read-only
  return ::unlink(path.c_str()) == 0;
}

bool failedLoad(Program& program) {
  program.state().inputMode = InputMode::kTeacher;
  messageBox(program, 4);
  program.state().inputMode = InputMode::kLive;
  return false;
}

bool failedWrite(Program& program) {
  const TeacherKeys teacher(program);
  messageBox(program, 1);
  return false;
}

// The file that a load or a save of a name reads or writes (see linkTarget).
std::optional<fs::path> fileOf(const Program& program, std::string_view name) {
  const auto path = resolve(program, name);
  return path ? linkTarget(program.settings.folder, *path) : std::nullopt;
}

bool load(Program& program, std::string_view name, uint8_t* block, std::size_t size) {
  const auto path = fileOf(program, name);
  if (!path || !readBlock(*path, block, size)) return failedLoad(program);
  return true;
}

// Through a link that stays in the folder, the file it leads to is written
// and the link stays.
bool save(Program& program, std::string_view name, const uint8_t* block, std::size_t size) {
  const auto path = fileOf(program, name);
  if (!path || !writeBlock(*path, block, size)) return failedWrite(program);
  return true;
}

// Gives a temporary file the name of a new file, never replacing an entry
// of that name (EEXIST then).
bool moveToNewName(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a hard link is refused as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Writes a new file with the block's bytes, through a temporary file; an
// existing entry of that name is left alone (EEXIST). False with errno set.
bool writeNewBlock(const fs::path& path, const uint8_t* block, std::size_t size) {
  const fs::path folder = path.parent_path();
  FileDescriptor temp(-1);
  const auto tempPath = createTemporary(folder, temp);
  if (!tempPath) return false;
  bool ok = writeAll(temp.get(), block, size) && ::fsync(temp.get()) == 0;
  ok = temp.close() && ok;
  ok = ok && moveToNewName(*tempPath, path);
  if (!ok) {
    const int error = errno;
    ::unlink(tempPath->c_str());
    errno = error;
    return false;
  }
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return true;
}

std::array<uint8_t, kResultsFileSize> resultsFileBytes(const Program& program) {
  std::array<uint8_t, kResultsFileSize> bytes{};  // the reserved bytes are zeros
  const auto& rows = program.data.results.rows;
  std::memcpy(bytes.data(), rows.data(), sizeof rows);
  return bytes;
}

// When the process started, from the system's own record (Linux's /proc):
// field 22 of its stat line counts clock ticks from the boot.
std::optional<std::time_t> processStartTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const std::size_t close = line.rfind(')');  // the command name may hold blanks
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int k = 3; k <= 22; ++k) {
    if (!(fields >> field)) return std::nullopt;
  }
  long long ticksAfterBoot = -1, bootTime = -1;
  std::from_chars(field.data(), field.data() + field.size(), ticksAfterBoot);
  std::ifstream system("/proc/stat");
  for (std::string key; system >> key;) {
    if (key == "btime") {
      system >> bootTime;
      break;
    }
    system.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticksAfterBoot < 0 || bootTime < 0 || ticks <= 0) return std::nullopt;
  return static_cast<std::time_t>(bootTime + ticksAfterBoot / ticks);
}

// Whether a process may still be writing its temporary file, last changed at
// modified: it runs, and it is not a later process that was given the number
// of the one that wrote the file. This program itself has written nothing yet.
bool mayStillWrite(pid_t pid, std::time_t modified) {
  if (pid == ::getpid()) return false;
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  const auto started = processStartTime(pid);
  return !started || *started <= modified + 1;  // the clock of /proc counts whole seconds
}

std::size_t exerciseSize(const Program& program) { return static_cast<std::size_t>(program.data.book.layout().exerciseSize()); }

}  // namespace

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return forbiddenInName(static_cast<uint8_t>(c)); });
}

std::optional<int> temporaryFileOwner(std::string_view name) {
  constexpr std::string_view kPrefix = ".exo-", kSuffix = ".tmp";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || name.size() <= kPrefix.size() + kSuffix.size()) {
    return std::nullopt;
  }
  const std::string_view middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pid = middle.substr(0, dash), counter = middle.substr(dash + 1);
  const auto digits = [](std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pid) || !digits(counter) || pid.size() > 9) return std::nullopt;
  const long value = std::stol(std::string(pid));
  if (value <= 0) return std::nullopt;
  return static_cast<int>(value);
}

void removeStaleTemporaryFiles(const Program& program) {
  FileDescriptor folder(::open(program.settings.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return;
  DIR* dir = ::fdopendir(::dup(folder.get()));
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = temporaryFileOwner(entry->d_name);
    struct stat st {};
    // Only regular files are taken, never through a symbolic link.
    if (owner && ::fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        !mayStillWrite(*owner, st.st_mtime)) {
      stale.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(folder.get(), name.c_str(), 0);
}

std::string numberedName(std::string_view firstName, std::string_view extension, unsigned number) {
  if (number == 0) return automaticName(firstName, extension);
  std::string stem = automaticName(firstName, "");
  stem.pop_back();  // the dot
  const std::string digits = std::to_string(number);
  stem.resize(std::min(stem.size(), kMaxNameStem - std::min(digits.size(), kMaxNameStem)));
  return stem + digits + "." + std::string(extension);
}

std::optional<fs::path> saveAsNewFile(const fs::path& folder, const std::function<std::string(unsigned)>& nameFor,
                                      unsigned first, std::span<const uint8_t> bytes, int& error) {
  std::set<std::string> taken;  // the folder's names, in capitals
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (const auto name = cp437Name(it->path().filename().string())) taken.insert(upperCase(*name));
  }
  if (ec) {
    error = ec.value();
    return std::nullopt;
  }
  for (unsigned number = first; number <= kMaxNameNumber; ++number) {
    const std::string name = nameFor(number);
    if (taken.count(upperCase(name)) != 0 || !isPlainFileName(name)) continue;
    const fs::path path = folder / cp437ToUtf8(name);
    if (writeNewBlock(path, bytes.data(), bytes.size())) return path;
    if (errno != EEXIST) {
      error = errno;
      return std::nullopt;
    }
    // Taken meanwhile by another program of the folder: the next number.
  }
  error = EEXIST;
  return std::nullopt;
}

std::array<uint8_t, kResultsFileSize> recordedResultsBytes(const Program& program) {
  std::array<uint8_t, kResultsFileSize> bytes{};  // the reserved bytes are zeros
  const auto rows = program.data.results.recordedRows();
  std::memcpy(bytes.data(), rows.data(), sizeof rows);
  return bytes;
}

std::string recordedResultsName(const Program& program, unsigned number) {
  const StudentRow* last = program.data.results.lastRecordedRow();
  // A row without a first name gives the automatic names' stand-in (SANSNOM).
  return numberedName(last != nullptr ? last->name() : std::string_view(), kResultsExtension, number);
}

std::optional<fs::path> saveRecordedResults(Program& program, int& error) {
  const auto bytes = recordedResultsBytes(program);
  const auto path = saveAsNewFile(
      program.settings.folder, [&program](unsigned n) { return recordedResultsName(program, n); }, 0, bytes, error);
  if (path) program.data.results.markSaved();
  return path;
}

namespace {

// The name of an exercise file before its last dot, and its extension (EXO
// when it has none).
std::string exerciseFileStem(std::string_view fileName, std::string& extension) {
  const std::size_t dot = fileName.rfind('.');
  extension = dot == std::string_view::npos || dot + 1 == fileName.size() ? std::string(kExerciseExtension)
                                                                          : std::string(fileName.substr(dot + 1));
  return std::string(fileName.substr(0, dot));
}

}  // namespace

std::string changedExerciseName(const Program& program, int exercise, unsigned number) {
  std::string extension;
  const std::string stem = exerciseFileStem(program.data.book.fileName(exercise), extension);
  return numberedName(stem, extension, number);
}

std::optional<fs::path> saveExerciseAsNewFile(Program& program, int exercise, int& error) {
  const uint8_t* block = program.data.book.exercise(exercise);
  const auto path = saveAsNewFile(
      program.settings.folder, [&program, exercise](unsigned n) { return changedExerciseName(program, exercise, n); },
      1, std::span<const uint8_t>(block, exerciseSize(program)), error);
  if (path) program.data.book.markSaved(exercise, *utf8ToCp437(path->filename().string()));
  return path;
}

std::optional<fs::path> saveWorkQuietly(Program& program, std::string_view name, int& error) {
  const auto path = resolve(program, name);
  const auto& log = program.data.log.bytes;
  errno = 0;
  if (path && writeBlock(*path, log.data(), log.size())) return path;
  error = path ? errno : EINVAL;
  return std::nullopt;
}

std::string automaticName(std::string_view firstName, std::string_view extension) {
  std::string name(firstName.substr(0, std::min(firstName.find('\0'), std::size_t{8})));
  for (char& c : name) {
    if (forbiddenInName(static_cast<uint8_t>(c))) c = '_';
  }
  if (isBlank(name)) name = kNamelessName;
  name += '.';
  name += extension;
  return name;
}

bool matchesExtension(std::string_view name, std::string_view extension) {
  while (!extension.empty() && (extension.back() == ' ' || extension.back() == '\0')) extension.remove_suffix(1);
  const std::size_t dot = name.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  std::size_t i = 0;
  for (; i < extension.size(); ++i) {
    const char m = extension[i];
    if (m == '*') return true;
    if (m == '?') continue;  // one character, or none past the end
    if (i >= ext.size() || upperCase(static_cast<uint8_t>(m)) != upperCase(static_cast<uint8_t>(ext[i]))) return false;
  }
  return ext.size() <= i;
}

std::vector<std::string> listFiles(const Program& program, std::string_view extension) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(program.settings.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = cp437Name(it->path().filename().string());
    if (!name || name->size() > kMaxListedNameLength || !matchesExtension(*name, extension)) continue;
    if (temporaryFileOwner(*name)) continue;  // a save under way, or left by a killed one
    std::error_code kindError;
    if (it->is_symlink(kindError) && !linkTarget(program.settings.folder, it->path())) continue;  // unusable
    names.push_back(*name);
  }
  std::sort(names.begin(), names.end(), lessIgnoringCase);
  return names;
}

bool loadExercise(Program& program, std::string_view name, int exercise) {
  if (!load(program, name, program.data.book.exercise(exercise), exerciseSize(program))) return false;
  program.data.book.markSaved(exercise, name);
  return true;
}

bool loadResults(Program& program, std::string_view name) {
  std::array<uint8_t, kResultsFileSize> bytes{};
  auto& rows = program.data.results.rows;
  std::memcpy(bytes.data(), rows.data(), sizeof rows);
  if (!load(program, name, bytes.data(), bytes.size())) return false;
  std::memcpy(rows.data(), bytes.data(), sizeof rows);
  program.data.results.markSaved();
  return true;
}

bool loadWork(Program& program, std::string_view name) {
  auto& log = program.data.log.bytes;
  return load(program, name, log.data(), log.size());
}

void loadDefaultExercises(Program& program) {
  const auto names = program.engine().defaultExerciseNames();
  for (int k = 0; k < kExercises; ++k) {
    const std::string_view name = names[static_cast<std::size_t>(k)];
    program.data.book.setFileName(k, name);  // also for a file that cannot be loaded
    loadExercise(program, name, k);
  }
}

bool saveExercise(Program& program, std::string_view name, int exercise) {
  if (!save(program, name, program.data.book.exercise(exercise), exerciseSize(program))) return false;
  program.data.book.markSaved(exercise, name);
  return true;
}

bool saveResults(Program& program, std::string_view name) {
  const auto bytes = resultsFileBytes(program);
  if (!save(program, name, bytes.data(), bytes.size())) return false;
  program.data.results.markSaved();
  return true;
}

bool saveWork(Program& program, std::string_view name) {
  const auto& log = program.data.log.bytes;
  return save(program, name, log.data(), log.size());
}

// A link is removed itself, never what it leads to; one that leads out of
// the folder is refused like the loads and saves.
bool deleteFile(Program& program, std::string_view name) {
  const auto path = resolve(program, name);
  if (!path || !linkTarget(program.settings.folder, *path) || !removeFile(*path)) return failedWrite(program);
  return true;
}

}  // namespace exo
