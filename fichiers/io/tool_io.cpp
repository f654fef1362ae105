/*
 * Reads inputs whole into memory under one bound, and puts bytes on the disk through temporary
 * files moved into place once they are complete. A replacement passes through checkTarget, which
 * resolves links and vets the destination, then writeTemporary, which makes a synced file in the
 * same folder, then a rename; someone reading the target meets the old bytes or the new ones, not
 * a mixture. A failure comes back as a French sentence in `why`, worded with reason and shownPath.
 * EscapedLines works apart from all this: it holds one line of output until its end, then escapes
 * it.
 */
#include "fichiers/io/tool_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <ostream>

#include "core/cp437.h"
#include "core/files.h"
#include "core/posix_file.h"
#include "fichiers/text/text_util.h"

namespace fs = std::filesystem;

namespace exo::tool {

// ENOENT speaks of the folder, because that is what is missing when a file is being created;
// readRegularFile words a missing input itself. A code not listed still shows its number.
std::string reason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permission refusée";
    case ENOSPC: return "le disque est plein";
    case EDQUOT: return "le quota du disque est atteint";
    case EROFS: return "le disque est en lecture seule";
    case EFBIG: return "la taille des fichiers est limitée";
    case ENOENT: return "le dossier n'existe pas";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case EISDIR: return "c'est un dossier";
    case ENAMETOOLONG: return "nom trop long";
    case ELOOP: return "trop de liens symboliques";
    case EIO: return "erreur d'entrée-sortie du disque";
    default: return "erreur " + std::to_string(error);
  }
}

// The process number keeps two programs apart and the atomic counter keeps two calls apart, even
// from different threads: process 4242 gives ".exo-4242-0.tmp", then ".exo-4242-1.tmp". The name
// is not reserved here; createTemporary does that when it opens the file.
std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".exo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

namespace {

// What an entry that is not a regular file is.
std::string notAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "c'est un dossier, pas un fichier";
  if (S_ISFIFO(mode)) return "c'est un tube nommé, pas un fichier";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "c'est un périphérique, pas un fichier";
  if (S_ISSOCK(mode)) return "c'est une prise de communication (socket), pas un fichier";
  return "ce n'est pas un fichier ordinaire";
}

// The size in this text is kMaxInputSize written out by hand: change the two together.
const std::string kTooLong = "plus de 1 Mo : aucun texte d'exercices ni fichier des programmes n'est si grand";


// A bare name such as "un.exo" has an empty parent, which stat and open would refuse; "." stands
// for it.
fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// A file's name in the form the programs compare names: capitals of CP437.
std::string caseless(const fs::path& name) {
  std::string ignored;
  // A name with a character outside CP437 has no converted form, and is compared by its own bytes
  // instead.
  const auto cp = toCp437(name.string(), ignored);
  return upperCased(cp ? *cp : name.string());
}

// A target checked: the file that it names (the end of its symbolic links),
// whether it exists and its permissions, and where it stands.
struct Target {
  fs::path path;
  bool exists = false;
  // Permission bits only, and meaningful only when exists is true.
  mode_t mode = 0;
  fs::path canonical;  // for telling two names of one file
};

// Changes nothing on the disk, so writeFiles can run it before the writing and again just before
// the renames.
std::optional<Target> checkTarget(const fs::path& given, std::string& why) {
  const std::string shown = shownPath(given);
  Target t;
  t.path = given;
  struct stat st {};
  // lstat looks at the link itself. A rename onto a link would replace the link and leave its file
  // untouched, so path becomes the file at the end of the chain; canonical fails when the chain
  // leads nowhere.
  if (::lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    t.path = fs::canonical(given, ec);
    if (ec) {
      why = shown + " : écriture impossible (c'est un lien symbolique qui ne mène à aucun fichier)";
      return std::nullopt;
    }
  }
  if (::stat(t.path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = shown + " : c'est un dossier : il n'est pas remplacé par un fichier";
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
      why = shown + " : " + notAFile(st.st_mode) + " : il n'est pas remplacé";
      return std::nullopt;
    }
    // A rename asks for write permission on the folder, not on the file it replaces, so a
    // read-only file would be lost without this test. The owner's bit is looked at as well because
    // access grants everything to root.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(t.path.c_str(), W_OK) != 0) {
      why = shown + " : fichier en lecture seule : il n'est pas remplacé (les programmes ne l'écrivent pas non plus)";
      return std::nullopt;
    }
    t.exists = true;
    t.mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    // ENOENT means either a free name or a missing folder; only the first can be written to.
    struct stat folder {};
    if (::stat(folderOf(t.path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
      why = shown + " : écriture impossible (le dossier " + shownPath(folderOf(given)) + " n'existe pas)";
      return std::nullopt;
    }
  } else {
    why = shown + " : écriture impossible (" + reason(errno) + ")";
    return std::nullopt;
  }
  std::error_code ec;
  // The weak form accepts a last part that does not exist yet, so new files can be compared too.
  // If it fails, the path is only tidied as text, without following links.
  t.canonical = fs::weakly_canonical(t.path, ec);
  if (ec) t.canonical = fs::absolute(t.path, ec).lexically_normal();
  return t;
}

// A new temporary file beside the target, in the programs' own form.
std::optional<fs::path> createTemporary(const fs::path& folder, FileDescriptor& file, int& error) {
  // O_EXCL makes the creation fail if the name is taken, even by a link, so no existing file is
  // opened. Only that case is tried again, with the counter's next number; after 100 taken names
  // the error is EEXIST.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = folder / temporaryName();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.reset(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  error = errno;
  return std::nullopt;
}

// The bytes in a temporary file beside the target, on the disk, with the
// permissions given (none: as created). None, with the reason, on a failure,
// which leaves no temporary file.
std::optional<fs::path> writeTemporary(const fs::path& target, const std::vector<uint8_t>& bytes,
                                       std::optional<mode_t> mode, std::string& why) {
  FileDescriptor file(-1);
  int error = 0;
  const auto temporary = createTemporary(folderOf(target), file, error);
  if (!temporary) {
    why = shownPath(target) + " : écriture impossible (" + reason(error) + ")";
    return std::nullopt;
  }
  // Cleared so that a step that fails without setting errno is reported as EIO and not with an
  // older, unrelated error.
  errno = 0;
  // Keeps the first error only: a later close that also fails does not hide the cause.
  const auto step = [&](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
    return done;
  };
  bool ok = step(writeAll(file.get(), bytes.data(), bytes.size()));
  // fchmod is not cut down by the umask as the mode given to open is, and it comes after the
  // write, which can clear the set-user-ID bits.
  ok = ok && step(!mode || ::fchmod(file.get(), *mode) == 0);
  // Before any rename: otherwise a crash could leave the target's name on a file whose bytes never
  // reached the disk.
  ok = ok && step(::fsync(file.get()) == 0);
  // close stands on the left of && so that it runs even after a failed step; its own failure
  // counts, since some file systems report a write error only then.
  ok = step(file.close()) && ok;
  if (!ok) {
    ::unlink(temporary->c_str());
    why = shownPath(target) + " : écriture impossible (" + reason(error) + ")";
    return std::nullopt;
  }
  return temporary;
}

// The renames themselves on the disk; a failure here loses nothing.
void syncFolder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

std::string shownPath(const fs::path& path) { return escapeControls(path.string()); }

fs::path entryAsTheProgramsFindIt(const fs::path& given) {
  const auto name = utf8ToCp437(given.filename().string());
  if (!name) return given;  // a name that the programs cannot type
  const auto entry = entryForName(folderOf(given), *name);
  if (!entry || entry->filename() == given.filename()) return given;
  // Built on parent_path and not on folderOf, so that "UN.EXO" becomes "un.exo" and not
  // "./un.exo".
  return given.parent_path() / entry->filename();
}

std::optional<std::vector<uint8_t>> readRegularFile(const fs::path& path, std::string& why) {
  const std::string shown = shownPath(path);
  // The kind is looked at before the file is opened: a device or a named
  // pipe is never opened at all.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = shown + (errno == ENOENT || errno == ENOTDIR ? std::string(" : fichier introuvable")
                                                       : " : fichier illisible (" + reason(errno) + ")");
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = shown + " : " + notAFile(st.st_mode);
    return std::nullopt;
  }
  // If a named pipe took the file's place after the stat, O_NONBLOCK keeps open from waiting for a
  // writer, and O_NOCTTY keeps a terminal from becoming the process's own.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) {
    why = shown + " : fichier illisible (" + reason(errno) + ")";
    return std::nullopt;
  }
  // Looked at again on what was opened, which may have been put there since.
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = shown + " : " + notAFile(st.st_mode);
    return std::nullopt;
  }
  // Refuses a long file before reading any of it; the loop below checks again by counting the
  // bytes that really come.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxInputSize) {
    why = shown + " : " + kTooLong;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> chunk{};
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
    // A signal interrupted the call before any byte came: nothing is lost by asking again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = shown + " : fichier illisible (" + reason(errno) + ")";
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    // A file that grows, or says it is empty (as those of /proc do), is
    // read no further than the bound either.
    if (bytes.size() > kMaxInputSize) {
      why = shown + " : " + kTooLong;
      return std::nullopt;
    }
  }
  return bytes;
}

std::optional<std::string> readStream(std::istream& in, std::string_view name, std::string& why) {
  std::string text;
  std::array<char, 65536> chunk{};
  // The last, short read puts the stream in a failed state but gcount still gives its bytes, so
  // they are added before the condition is tested. For 70000 bytes: 65536, then 4464, then the
  // loop ends.
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxInputSize) {
      why = std::string(name) + " : " + kTooLong;
      return std::nullopt;
    }
  }
  // The end of the input sets failbit as well, so only badbit tells a real read error.
  if (in.bad()) {
    why = std::string(name) + " : lecture impossible";
    return std::nullopt;
  }
  return text;
}

// The order is what gives all or nothing: check every target, write every temporary file, check
// again, and only then rename. Until the first rename, giving up only means removing the
// temporaries.
bool writeFiles(std::span<const FileToWrite> files, std::string& why) {
  const auto checkAll = [&](std::vector<Target>& targets) {
    targets.clear();
    for (const FileToWrite& f : files) {
      auto t = checkTarget(f.path, why);
      if (!t) return false;
      targets.push_back(*t);
    }
    const auto nameOf = [&](std::size_t i) { return files[i].given.empty() ? files[i].path : files[i].given; };
    for (std::size_t i = 0; i < targets.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        const std::string both = shownPath(nameOf(j)) + " et " + shownPath(nameOf(i));
        const fs::path a = nameOf(i).filename(), b = nameOf(j).filename();
        // Separates the two messages: "UN.EXO" and "un.exo" that reach one file are explained by
        // letter case, while the same name twice, or a link and its file, is called one file named
        // twice.
        const bool onlyCaseApart = a != b && caseless(a) == caseless(b);
        const bool sameFile = targets[i].canonical == targets[j].canonical;
        if (sameFile && !onlyCaseApart) {
          why = both + " : c'est le même fichier, nommé deux fois : il faut un fichier par exercice";
          return false;
        }
        // Catches two distinct entries of one folder, new or existing, whose names fold to the
        // same capitals.
        if (sameFile || (targets[i].canonical.parent_path() == targets[j].canonical.parent_path() &&
                         caseless(targets[i].canonical.filename()) == caseless(targets[j].canonical.filename()))) {
          why = both + " : les programmes ne distinguent pas les majuscules des minuscules d'un nom : "
                       "ce serait pour eux le même fichier";
          return false;
        }
      }
    }
    return true;
  };
  std::vector<Target> targets;
  if (!checkAll(targets)) return false;

  std::vector<fs::path> temporaries;
  const auto removeTemporaries = [&](std::size_t from) {
    for (std::size_t i = from; i < temporaries.size(); ++i) ::unlink(temporaries[i].c_str());
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The rename brings in a new file with its own permissions, so those of the file it replaces
    // must be copied onto the temporary one.
    const std::optional<mode_t> mode = targets[i].exists ? std::optional<mode_t>(targets[i].mode) : files[i].newFileMode;
    const auto temporary = writeTemporary(targets[i].path, files[i].bytes, mode, why);
    if (!temporary) {
      removeTemporaries(0);
      return false;
    }
    temporaries.push_back(*temporary);
  }
  // Every file is written; the targets are checked once more, in case one
  // changed meanwhile, and only then replaced.
  std::vector<Target> now;
  if (!checkAll(now)) {
    removeTemporaries(0);
    return false;
  }
  std::string done;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A path that differs between the two checks means a symbolic link was pointed elsewhere
    // meanwhile; EAGAIN serves here only as a mark to choose that message.
    if (now[i].path != targets[i].path || std::rename(temporaries[i].c_str(), targets[i].path.c_str()) != 0) {
      const int error = now[i].path != targets[i].path ? EAGAIN : errno;
      why = shownPath(files[i].path) + " : écriture impossible (" +
            (error == EAGAIN ? std::string("le fichier a changé pendant l'écriture") : reason(error)) + ")";
      if (!done.empty()) why += " ; déjà écrits : " + done;
      // The temporaries before i have already been renamed and no longer exist under those names.
      removeTemporaries(i);
      return false;
    }
    done += (done.empty() ? "" : ", ") + shownPath(files[i].path);
  }
  std::vector<fs::path> folders;
  for (const Target& t : targets) {
    const fs::path folder = folderOf(t.path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const fs::path& folder : folders) syncFolder(folder);
  return true;
}

NewFile writeNewFile(const FileToWrite& file, std::string& why) {
  struct stat st {};
  // lstat and not stat, so that a link leading nowhere also counts as an existing entry. This
  // early answer spares a useless write; the calls below are what guarantee the name was free.
  if (::lstat(file.path.c_str(), &st) == 0) return NewFile::Exists;
  const auto temporary = writeTemporary(file.path, file.bytes, file.newFileMode, why);
  if (!temporary) return NewFile::Failed;
  const auto fail = [&](int error) {
    ::unlink(temporary->c_str());
    // The name was taken while the bytes were being written: that is an answer for the caller, not
    // a failure, and why stays as it was.
    if (error == EEXIST) return NewFile::Exists;
    why = shownPath(file.path) + " : écriture impossible (" + reason(error) + ")";
    return NewFile::Failed;
  };
  // Put in place only if the name is still free: in one step where the file
  // system allows it, or as a second link to the temporary file.
  if (::renameat2(AT_FDCWD, temporary->c_str(), AT_FDCWD, file.path.c_str(), RENAME_NOREPLACE) != 0) {
    // These three errors say that the kernel or file system lacks the no-replace rename. link
    // gives the same guarantee, since it fails with EEXIST on a taken name.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return fail(errno);
    if (::link(temporary->c_str(), file.path.c_str()) != 0) return fail(errno);
    ::unlink(temporary->c_str());
  }
  syncFolder(folderOf(file.path));
  return NewFile::Written;
}

// ----- Escaped output ---------------------------------------------------------------------------

EscapedLines::~EscapedLines() {
  if (!line_.empty()) target_ << escapeControls(line_);
  target_.flush();
}

// The line is escaped as a whole so that a UTF-8 character arriving in several writes is not taken
// for stray bytes. The line end is passed on apart, or it would be escaped too.
void EscapedLines::put(char c) {
  if (c != '\n') {
    line_ += c;
    return;
  }
  target_ << escapeControls(line_) << '\n';
  line_.clear();
}

// No buffer area is ever set, so each single character arrives here. An eof asks for nothing to be
// written, and not_eof turns it into a value that means success.
EscapedLines::int_type EscapedLines::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) put(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize EscapedLines::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) put(s[i]);
  return n;
}

// Flushes what was passed on, not the line still being held: a prompt without a line end stays
// unseen until its line ends or the buffer is destroyed.
int EscapedLines::sync() {
  target_.flush();
  return 0;
}

}  // namespace exo::tool
