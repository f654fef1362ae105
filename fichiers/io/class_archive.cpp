/*
 * Packs a class folder into a ZIP built in memory, and extracts a ZIP or tar archive into a class
 * folder. Packing collects the files and folders, encodes them and writes the result as a new
 * file. Extracting reads and checks the whole archive before it opens the class folder, then plans
 * every entry, and writes only if no plan stops it. Below the class folder, extraction goes
 * through folder descriptors that refuse symbolic links, so the place that was checked is reached
 * the same way when it is written.
 */
#include "fichiers/io/class_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/posix_file.h"
#include "fichiers/io/tool_io.h"
#include "fichiers/text/text_util.h"

namespace fs = std::filesystem;

namespace exo::tool {

namespace {

constexpr int kDone = 0;
constexpr int kBadInput = 1;

// What an archive of a class may hold: far more than any class has (a file
// of the programs is 2000 bytes at most), so that a damaged or hostile
// archive cannot fill the disk or the memory.
constexpr std::size_t kMostEntries = 100000;
// 256 × 1,048,576 = 268,435,456 bytes, counted over the unpacked contents of all files together.
constexpr std::size_t kMostBytes = std::size_t{256} << 20;
// Limits the recursion of collect, and the number of pieces that safeParts accepts in one name.
constexpr std::size_t kMostDepth = 16;

struct ArchiveFree {
  void operator()(archive* a) const {
    if (a) archive_write_free(a);
  }
};
// libarchive has separate free functions for reading and writing handles, hence two deleters for
// the same type.
struct ArchiveReadFree {
  void operator()(archive* a) const {
    if (a) archive_read_free(a);
  }
};
// For entries made with archive_entry_new only. The entry that archive_read_next_header hands out
// belongs to the reading handle and must not be freed.
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// While it lives, this thread's characters are UTF-8 whatever the locale of
// the process: libarchive turns the archive's UTF-8 names into the current
// character set, which the C locale of a program that sets none cannot hold.
class Utf8Names {
 public:
  // If the system has no C.UTF-8 locale, utf8_ is null and the thread's locale is left as it was,
  // here and in the destructor.
  Utf8Names() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (utf8_) before_ = ::uselocale(utf8_);
  }
  // The former locale comes back before utf8_ is freed: a locale must not be freed while the
  // thread still uses it.
  ~Utf8Names() {
    if (!utf8_) return;
    ::uselocale(before_);
    ::freelocale(utf8_);
  }
  // A copy would free the same locale a second time.
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t before_ = LC_GLOBAL_LOCALE;
};

// One file or folder of the class.
struct Item {
  std::string name;  // from the class folder, "/" between folders
  bool folder = false;
  // Stays empty for a folder, which gives it the size 0 in the archive.
  std::vector<uint8_t> bytes;
  timespec mtime{};
};

// For names and messages that come out of an archive or a folder, before they go to the terminal.
std::string shown(std::string_view name) { return escapeControls(name); }

// The entries of a folder, in name order; none when it cannot be read.
std::optional<std::vector<fs::path>> entriesOf(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  // A listing that broke off is dropped as a whole, so that the caller reports the folder instead
  // of archiving a part of it as if it were complete.
  if (ec) return std::nullopt;
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Adds the contents of folder to items and calls itself for each subfolder. prefix is empty for
// the class folder and ends in "/" below it, so "6eB/" and "a.txt" give "6eB/a.txt". What cannot
// be archived is reported on err and left out; it does not stop the rest.
void collect(const fs::path& folder, const std::string& prefix, std::size_t depth, std::vector<Item>& items,
             std::ostream& err) {
  const auto entries = entriesOf(folder);
  if (!entries) {
    err << shownPath(folder) << " : dossier illisible : pas mis dans l'archive\n";
    return;
  }
  for (const fs::path& path : *entries) {
    const std::string base = path.filename().string();
    const std::string name = prefix + base;
    struct stat st {};
    // lstat looks at the entry itself: stat would follow a link, and a file from outside the class
    // could end up in the archive.
    if (::lstat(path.c_str(), &st) != 0) continue;
    const auto leftOut = [&](std::string_view why) {
      err << shown(name) << " : " << why << " : pas mis dans l'archive\n";
    };
    // Tested before the kind of entry, so a folder with such a name is left out with all that it
    // holds; the archive's names are written as UTF-8.
    if (!isUtf8(base)) {
      leftOut("nom qui n'est pas en UTF-8");
    } else if (S_ISLNK(st.st_mode)) {
      leftOut("lien symbolique");
    } else if (S_ISDIR(st.st_mode)) {
      if (depth >= kMostDepth) {
        leftOut("trop de dossiers les uns dans les autres");
        continue;
      }
      // The folder goes in before its contents, which also keeps an empty folder in the archive.
      items.push_back({name + "/", true, {}, st.st_mtim});
      collect(path, name + "/", depth + 1, items, err);
    } else if (!S_ISREG(st.st_mode)) {
      leftOut("ce n'est pas un fichier ordinaire");
    } else if (temporaryFileOwner(base)) {
      continue;  // a save in progress, or one that a killed program left
    } else {
      std::string why;
      auto bytes = readRegularFile(path, why);
      if (!bytes) {
        err << why << " : pas mis dans l'archive\n";
        continue;
      }
      items.push_back({name, false, std::move(*bytes), st.st_mtim});
    }
  }
}

// libarchive's write callback: buffer is the vector given to archive_write_open. Returning the
// full size says that everything was taken; a smaller count would make libarchive offer the rest
// again.
la_ssize_t appendTo(archive*, void* buffer, const void* data, size_t size) {
  auto& out = *static_cast<std::vector<uint8_t>*>(buffer);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
  return static_cast<la_ssize_t>(size);
}

// Builds the ZIP in memory, so that an error midway leaves no file behind. zip is declared before
// the handle and is therefore destroyed after it: freeing a handle that is still open can call
// appendTo once more.
std::optional<std::vector<uint8_t>> zipOf(const std::vector<Item>& items, std::string& why) {
  const Utf8Names names;
  std::vector<uint8_t> zip;
  std::unique_ptr<archive, ArchiveFree> a(archive_write_new());
  const auto failed = [&]() {
    why = std::string("l'archive n'a pas pu être faite (") + (archive_error_string(a.get()) ? archive_error_string(a.get()) : "?") + ")";
    return std::nullopt;
  };
  // The names in UTF-8, as the ZIP format marks them, whatever the locale.
  if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
      archive_write_open(a.get(), &zip, nullptr, appendTo, nullptr) != ARCHIVE_OK) {
    return failed();
  }
  for (const Item& item : items) {
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), item.name.c_str());
    archive_entry_set_filetype(entry.get(), item.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), item.folder ? 0755 : 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.bytes.size()));
    archive_entry_set_mtime(entry.get(), item.mtime.tv_sec, item.mtime.tv_nsec);
    // libarchive's codes go down as they get worse: ARCHIVE_OK is 0, ARCHIVE_WARN is below it, and
    // failures are lower still. A mere warning thus passes.
    if (archive_write_header(a.get(), entry.get()) < ARCHIVE_WARN) return failed();
    // An empty file is complete with its header. For the others, a count smaller than the size
    // given in the header is a failure.
    if (!item.bytes.empty() &&
        archive_write_data(a.get(), item.bytes.data(), item.bytes.size()) != static_cast<la_ssize_t>(item.bytes.size())) {
      return failed();
    }
  }
  // Closing writes the ZIP's central directory, without which the archive could not be read; it
  // has to succeed before zip is returned.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return failed();
  return zip;
}

// ----- Extracting --------------------------------------------------------------------------------

struct Entry {
  std::vector<std::string> parts;  // the name's folders and file, each a plain name
  bool folder = false;
  std::vector<uint8_t> bytes;
  // Empty when the archive gives no date; the file then keeps the time at which it is written.
  std::optional<timespec> mtime;
  // The pieces joined again: {"6eB", "a.txt"} gives "6eB/a.txt". Since it is built from the
  // checked pieces, it serves as the key that finds duplicates in readArchive.
  std::string name() const {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
  }
};

// The pieces of an archive's name that stay inside the folder; none, with
// why, for a name that would lead out of it or that no folder can hold.
std::optional<std::vector<std::string>> safeParts(std::string name, std::string& why) {
  // Done first, so that "..\\a.txt" is cut into pieces and refused like "../a.txt", instead of
  // passing as one odd file name.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.starts_with("/")) {
    why = "nom absolu, qui mène hors du dossier";
    return std::nullopt;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    // npos is brought down to the name's length; otherwise start = end + 1 would wrap to 0 and the
    // loop would begin again.
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    // Empty pieces and "." change nothing in a path: "6eB//./a.txt" becomes {"6eB", "a.txt"}, and
    // the "/" at the end of a folder's name disappears.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      why = "« .. » dans le nom, qui mène hors du dossier";
      return std::nullopt;
    }
    // The cast matters: where char is signed, the bytes of an accented letter are negative and
    // would pass for control characters.
    if (!isUtf8(part) || part.size() > 255 ||
        std::any_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
      why = "nom qu'un dossier ne peut pas prendre";
      return std::nullopt;
    }
    parts.push_back(part);
  }
  // A result has at least one piece; planFor and writeEntry rely on this when they take
  // parts.back() and size() - 1.
  if (parts.empty() || parts.size() > kMostDepth) {
    why = parts.empty() ? "nom vide" : "trop de dossiers les uns dans les autres";
    return std::nullopt;
  }
  return parts;
}

struct Read {
  std::vector<Entry> entries;
  std::vector<std::string> skipped;  // links and other kinds: named, not made
};

// Reads the whole archive into memory and writes nothing. One bad name, a file that is too big, a
// duplicate or damaged data refuses the archive as a whole, with why set; links and special files
// are only noted in skipped.
std::optional<Read> readArchive(const fs::path& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = shownPath(path) + (::stat(path.c_str(), &st) != 0 ? " : archive introuvable" : " : ce n'est pas un fichier");
    return std::nullopt;
  }
  const Utf8Names utf8;
  std::unique_ptr<archive, ArchiveReadFree> a(archive_read_new());
  // Only these formats and this compression are enabled; an archive of another kind is refused.
  archive_read_support_format_zip(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_gzip(a.get());
  const auto failed = [&](std::string what) {
    const char* detail = archive_error_string(a.get());
    why = shownPath(path) + " : " + what + (detail ? " (" + shown(detail) + ")" : std::string());
    return std::nullopt;
  };
  if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) {
    return failed("ce n'est pas une archive ZIP ou tar lisible");
  }
  Read read;
  std::size_t total = 0;
  std::map<std::string, std::size_t> names;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return failed("archive abîmée");
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    // The UTF-8 form comes first, then the name as stored, then an empty name, which safeParts
    // refuses. It is copied because the entry's strings do not outlast the next header.
    const std::string name = utf8 && *utf8 ? utf8 : raw ? raw : "";
    std::string bad;
    auto parts = safeParts(name, bad);
    if (!parts) {
      why = shownPath(path) + " : « " + shown(name) + " » : " + bad + " : l'archive n'est pas extraite";
      return std::nullopt;
    }
    const mode_t type = archive_entry_filetype(entry);
    // A hard link in a tar can carry the type of a regular file, so it has to be asked for
    // separately.
    if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
      read.skipped.push_back(shown(name) + " : " +
                             (type == AE_IFLNK || archive_entry_hardlink(entry) ? "lien" : "ni fichier ni dossier") +
                             " : pas extrait");
      continue;
    }
    Entry e{std::move(*parts), type == AE_IFDIR, {}, std::nullopt};
    if (archive_entry_mtime_is_set(entry)) {
      e.mtime = timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
    }
    if (!e.folder) {
      // Read piece by piece, with the limits checked on the bytes really unpacked: a size
      // announced in the header is not relied on, and a small archive that unpacks to a huge file
      // stops within one chunk of the limit.
      std::array<uint8_t, 65536> chunk{};
      for (;;) {
        const la_ssize_t n = archive_read_data(a.get(), chunk.data(), chunk.size());
        if (n < 0) return failed("archive abîmée");
        if (n == 0) break;
        e.bytes.insert(e.bytes.end(), chunk.begin(), chunk.begin() + n);
        total += static_cast<std::size_t>(n);
        if (e.bytes.size() > kMaxInputSize || total > kMostBytes) {
          why = shownPath(path) + " : « " + shown(name) + " » : trop gros pour un fichier de la classe : l'archive "
                                                           "n'est pas extraite";
          return std::nullopt;
        }
      }
    }
    const std::string key = e.name();
    if (const auto found = names.find(key); found != names.end()) {
      // A folder may be named twice, since making it again changes nothing. Two files of one name,
      // or a file and a folder, leave no way to tell which is meant.
      if (read.entries[found->second].folder && e.folder) continue;
      why = shownPath(path) + " : « " + shown(key) + " » est deux fois dans l'archive : elle n'est pas extraite";
      return std::nullopt;
    }
    // The index is taken before the push_back, so it is the place the entry is about to get.
    names.emplace(key, read.entries.size());
    read.entries.push_back(std::move(e));
    if (read.entries.size() > kMostEntries) {
      why = shownPath(path) + " : trop d'entrées pour une classe : l'archive n'est pas extraite";
      return std::nullopt;
    }
  }
  return read;
}

// The folder of the class reached piece by piece without following a
// symbolic link: -1 with errno set when one piece is missing (made when
// make is true), is a link or is not a folder.
int openFolder(int root, const std::vector<std::string>& parts, std::size_t count, bool make) {
  // A duplicate, so that the loop can close each descriptor it leaves behind while root stays open
  // for the caller. With count 0 the duplicate itself is returned; the caller owns the result in
  // either case.
  int fd = ::dup(root);
  for (std::size_t i = 0; i < count && fd >= 0; ++i) {
    // Opening one piece at a time applies O_NOFOLLOW to each of them; on a whole path it would
    // guard only the last.
    int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && make) {
      // EEXIST means that someone else made it in the meantime; opening it again then shows
      // whether it really is a folder.
      if (::mkdirat(fd, parts[i].c_str(), 0777) == 0 || errno == EEXIST) {
        next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    // close can change errno, which the callers read to learn why a piece could not be opened.
    const int error = errno;
    ::close(fd);
    fd = next;
    errno = error;
  }
  return fd;
}

// New: nothing is there, and the entry is made. Same: nothing needs writing. Differs: the file is
// replaced only when the user asked for it. Blocked: the whole extraction stops.
enum class Plan { New, Same, Differs, Blocked };

struct Planned {
  Plan plan = Plan::New;
  mode_t mode = 0;  // an existing file's permissions, kept when it is replaced
  std::string why;  // for Blocked
};

// What extracting an entry would do to the folder.
Planned planFor(int root, const Entry& e) {
  Planned p;
  // The number of leading pieces that are folders: 1 for the file "6eB/a.txt", and 1 as well for
  // the folder "6eB".
  const std::size_t folders = e.folder ? e.parts.size() : e.parts.size() - 1;
  FileDescriptor parent(openFolder(root, e.parts, folders, false));
  if (!parent.valid()) {
    if (errno == ENOENT) return p;  // made when written
    p.plan = Plan::Blocked;
    // Opening a link with O_DIRECTORY and O_NOFOLLOW can give either error, depending on the
    // system, so both have the same message.
    p.why = errno == ENOTDIR || errno == ELOOP ? "un élément du chemin est un lien ou n'est pas un dossier"
                                               : reason(errno);
    return p;
  }
  if (e.folder) {
    p.plan = Plan::Same;
    return p;
  }
  struct stat st {};
  if (::fstatat(parent.get(), e.parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return p;
  if (!S_ISREG(st.st_mode)) {
    p.plan = Plan::Blocked;
    p.why = S_ISLNK(st.st_mode) ? "c'est un lien" : "ce n'est pas un fichier ordinaire";
    return p;
  }
  // Keeps the permission bits and drops the file type, for the fchmod in writeEntry.
  p.mode = st.st_mode & 07777;
  FileDescriptor file(::openat(parent.get(), e.parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> chunk{};
  // Reading may stop past kMaxInputSize: readArchive lets no larger entry through, so a longer
  // file differs whatever follows. n starts at 1 only to enter the loop.
  for (ssize_t n = 1; file.valid() && n > 0 && bytes.size() <= kMaxInputSize;) {
    n = ::read(file.get(), chunk.data(), chunk.size());
    if (n > 0) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  // A file that cannot be opened counts as different, so it is not replaced without the user's
  // consent.
  p.plan = file.valid() && bytes == e.bytes ? Plan::Same : Plan::Differs;
  return p;
}

// Writes one file of the archive through a temporary file of its folder,
// dated as in the archive; over an existing file only when replacing.
bool writeEntry(int root, const Entry& e, const Planned& p, std::string& why) {
  // Called for files planned as New or Differs. Missing parent folders are made here, so an
  // archive that lists no folders can be extracted too.
  FileDescriptor parent(openFolder(root, e.parts, e.parts.size() - 1, true));
  if (!parent.valid()) {
    why = reason(errno);
    return false;
  }
  // In the same folder as the final file, because a rename cannot cross file systems. O_EXCL below
  // makes sure that the file is a new one.
  const std::string temporary = temporaryName();
  FileDescriptor file(
      ::openat(parent.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  int error = 0;
  // Keeps the errno of the first step that fails; the cleaning up that follows would otherwise
  // hide the real reason.
  const auto step = [&](bool done) {
    if (!done && error == 0) error = errno;
    return done;
  };
  bool ok = step(file.valid());
  ok = ok && step(writeAll(file.get(), e.bytes.data(), e.bytes.size()));
  // A replaced file hands its permissions on to the new one; a new file has 0666 less the
  // process's umask.
  ok = ok && step(p.plan != Plan::Differs || ::fchmod(file.get(), p.mode) == 0);
  if (ok && e.mtime) {
    // Set after the contents, since writing changes the modification date. The access time is
    // simply now.
    const timespec times[2] = {{0, UTIME_NOW}, *e.mtime};
    ok = step(::futimens(file.get(), times) == 0);
  }
  // The contents reach the disk before the file takes its name, so that a power cut does not leave
  // the name on a file half written.
  ok = ok && step(::fsync(file.get()) == 0);
  // step comes first in the expression so that the file is closed even after a failure.
  ok = step(file.close()) && ok;
  if (ok) {
    const char* name = e.parts.back().c_str();
    // A plain rename puts the new file in place of the old in one step: a program reading at that
    // moment finds one or the other, whole. For New, the rename must fail instead if a file has
    // appeared since the plan was made.
    if (p.plan == Plan::Differs) {
      ok = step(::renameat(parent.get(), temporary.c_str(), parent.get(), name) == 0);
    } else if (::renameat2(parent.get(), temporary.c_str(), parent.get(), name, RENAME_NOREPLACE) != 0) {
      // Where the file system has no such rename: a second link, which
      // fails as well when the name is taken.
      ok = step((errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) &&
                ::linkat(parent.get(), temporary.c_str(), parent.get(), name, 0) == 0);
    }
  }
  ::unlinkat(parent.get(), temporary.c_str(), 0);
  // The temporary name is already gone after a rename; after a link or a failure, the unlinkat
  // above removed it. error was noted before that call, so it still tells the real cause.
  if (!ok) why = error == EEXIST ? "un fichier de ce nom est apparu entre-temps : il n'est pas remplacé" : reason(error);
  // Syncing the folder makes the new name itself last through a crash.
  if (ok) ::fsync(parent.get());
  return ok;
}

// French keeps the singular for zero: "0 fichier", "1 fichier", "2 fichiers".
std::string files(std::size_t n) { return std::to_string(n) + (n < 2 ? " fichier" : " fichiers"); }

}  // namespace

int archiveClass(const fs::path& folder, const fs::path& archivePath, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    err << shownPath(folder) << (fs::exists(folder, ec) ? " : ce n'est pas un dossier" : " : dossier introuvable")
        << "\nRien n'a été écrit.\n";
    return kBadInput;
  }
  // Everything is in memory before the archive file exists, so an archive placed inside the class
  // folder does not contain itself. Entries that collect leaves out do not change the exit status.
  std::vector<Item> items;
  collect(folder, "", 0, items, err);
  std::string why;
  const auto zip = zipOf(items, why);
  if (!zip) {
    err << why << "\nRien n'a été écrit.\n";
    return kBadInput;
  }
  switch (writeNewFile(FileToWrite{archivePath, *zip}, why)) {
    case NewFile::Written: break;
    case NewFile::Exists:
      err << shownPath(archivePath) << " : ce fichier existe déjà : il n'est pas remplacé ; donnez un autre nom\n"
          << "Rien n'a été écrit.\n";
      return kBadInput;
    case NewFile::Failed: err << why << "\nRien n'a été écrit.\n"; return kBadInput;
  }
  // Folders are items too, but the message counts files only.
  const auto count = static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [](const Item& i) { return !i.folder; }));
  out << files(count) << " de " << shownPath(folder) << " dans l'archive " << shownPath(archivePath)
      << ", avec leurs dates.\n";
  return kDone;
}

int extractClass(const fs::path& archivePath, const fs::path& folder, bool replace, std::ostream& out,
                 std::ostream& err) {
  std::string why;
  const auto read = readArchive(archivePath, why);
  if (!read) {
    err << why << "\nRien n'a été écrit.\n";
    return kBadInput;
  }
  for (const std::string& s : read->skipped) err << s << "\n";
  std::error_code ec;
  // ec is not looked at: the open that follows settles whether the folder can be used. The class
  // folder itself may be a link; links are refused only below it.
  fs::create_directories(folder, ec);
  FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) {
    err << shownPath(folder) << " : le dossier de la classe ne peut pas être ouvert (" << reason(errno) << ")\n"
        << "Rien n'a été écrit.\n";
    return kBadInput;
  }
  // Everything is looked at first: a file that would be replaced without
  // being asked, or a place that cannot be written, stops everything.
  std::vector<Planned> plans;
  bool stop = false;
  for (const Entry& e : read->entries) {
    plans.push_back(planFor(root.get(), e));
    const Planned& p = plans.back();
    if (p.plan == Plan::Blocked) {
      // The loop goes on after a problem, so that the user sees every conflict in one run.
      err << shown(e.name()) << " : " << p.why << " : rien n'est écrit à sa place\n";
      stop = true;
    } else if (p.plan == Plan::Differs && !replace) {
      err << shown(e.name()) << " : ce fichier est déjà dans le dossier et diffère de celui de l'archive : il n'est "
                                "pas remplacé (--remplacer pour le remplacer)\n";
      stop = true;
    }
  }
  if (stop) {
    err << "Rien n'a été écrit.\n";
    return kBadInput;
  }
  std::size_t written = 0, same = 0;
  bool failed = false;
  for (std::size_t i = 0; i < read->entries.size(); ++i) {
    const Entry& e = read->entries[i];
    if (e.folder) {
      // Needs no look at the plan: a folder that exists is simply opened, and a missing one is
      // made with its parents.
      FileDescriptor made(openFolder(root.get(), e.parts, e.parts.size(), true));
      if (!made.valid()) {
        err << shown(e.name()) << " : le dossier n'a pas pu être fait (" << reason(errno) << ")\n";
        failed = true;
      }
      continue;
    }
    if (plans[i].plan == Plan::Same) {
      ++same;
      continue;
    }
    if (!writeEntry(root.get(), e, plans[i], why)) {
      err << shown(e.name()) << " : écriture impossible (" << why << ")\n";
      // A failure here does not undo the files already written or hold back the remaining ones; it
      // only decides the exit status.
      failed = true;
      continue;
    }
    ++written;
    if (plans[i].plan == Plan::Differs) out << shown(e.name()) << " : remplacé par celui de l'archive\n";
  }
  out << files(written) << " de l'archive remis dans " << shownPath(folder) << ", avec leurs dates";
  if (same > 0) {
    out << " ; " << files(same) << (same < 2 ? " déjà là, identique, laissé tel quel" : " déjà là, identiques, laissés tels quels");
  }
  out << ".\n";
  return failed ? kBadInput : kDone;
}

}  // namespace exo::tool
