// Fuzzes whole programs: one of the four engines runs on the headless platform
// in a class folder of arbitrary exercise, results and work files (and
// read-only files, a folder, a named pipe, symbolic links in and out of the
// folder), driven by an arbitrary stream of keys until the stream runs out.
// Besides the sanitizers, it checks what every run must keep:
// - nothing is drawn outside the 80 x 25 screen (every cursor position, and so
//   every character written at the cursor, lies on it);
// - the key reader's logPosition never passes the work log's 2000 codes, and
//   the results table never holds more than its 8 rows;
// - the program never goes on without asking for a key (no hang in a loop
//   that only plays tones, waits or flushes);
// - in the mode of a turn and its replay: the replay shows, before each
//   logged key, the screen that the pupil saw before typing it, and writes
//   no result;
// - nothing outside the class folder is touched, read-only files and links
//   that may not be followed stay as they are, every file written in the
//   folder has the size of an exercise file of the program, a results file
//   or a work file (or the size it had), a new file has a name and an
//   extension that are not blanks, and no temporary file is left.
//
// The input: a header, the files, then the keys.
//   program (byte % 4: objet, phrase, pronom, sujet)
//   settings (bit 0 monochrome, bit 1 printer not ready, bit 2 printer refuses
//     its jobs, bit 3 a pupil's turn and its replay instead of the whole program)
//   file count (byte % 16), then per file:
//     name (byte % the names below), base (byte % 8: see baseContent),
//     offset (2 bytes, little-endian), length (2 bytes), length bytes:
//     the file is its base with the bytes written over it from offset on
//   keys: every byte is a key code, except
//     0 then B: the extended key with scan code 1 + B % 134
//     F0h to FEh: the keys of the table kMacros (arrows, F1, the teacher word...)
//     FFh: the next key is pressed during a wait (it reaches the keyboard
//       buffer while the program next plays a tone or pauses)
//   at most kMaxKeyBytes bytes of keys are used.
//
//   build-fuzz/bin/exo_program_fuzz [corpus folder...] [-max_total_time=SECONDS]
// With EXO_FUZZ_TRACE=1, each run prints its program, files, keys read and last
// screen on the error output (to read a crash-* input); with 2, also the
// screen before every key; with 3, also the sentences that the program loaded.
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "core/data.h"
#include "core/files.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/shell.h"
#include "engines/objet/objet.h"
#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "platform/headless/headless.h"

namespace exo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxKeyBytes = 4096;
constexpr std::size_t kMaxFileBytes = 2100;
// Platform calls (tones, waits, flushes...) allowed between two keys read: a
// replay of a whole work log makes a few for each of its 2000 codes.
constexpr long kMaxCallsWithoutKey = 200000;

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n", what.c_str());
  __sanitizer_print_stack_trace();
  std::abort();
}

using Bytes = std::vector<uint8_t>;

// ----- The class folder -----

enum class EntryKind { kFile, kReadOnly, kFolder, kPipe, kLinkOut, kLinkIn, kLinkLoop };

struct NameEntry {
  int defaultIndex;        // 0 to 3: the program's default exercise file of that number
  std::string_view name;   // CP437, when not a default name
  EntryKind kind;
  std::string_view target;  // of a link
};

// Names that the selector lists for each mask, others it does not, and the
// kinds of entry that a class folder may hold.
constexpr NameEntry kNames[] = {
    {0, "", EntryKind::kFile, ""},
    {1, "", EntryKind::kFile, ""},
    {2, "", EntryKind::kFile, ""},
    {3, "", EntryKind::kFile, ""},
    {-1, "zabcob2.exo", EntryKind::kFile, ""},  // in exo-objet, a default name in another case
    {-1, "LUNDI.EXO", EntryKind::kFile, ""},
    {-1, "mardi.exo", EntryKind::kFile, ""},
    {-1, "CLASSE.res", EntryKind::kFile, ""},
    {-1, "Paul.res", EntryKind::kFile, ""},
    {-1, "PAUL.TRV", EntryKind::kFile, ""},
    {-1, "L\x82" "a.trv", EntryKind::kFile, ""},
    {-1, "Marie.trv", EntryKind::kFile, ""},
    {-1, "NOTES.txt", EntryKind::kFile, ""},
    {-1, "sansext", EntryKind::kFile, ""},
    {-1, "TRESLONGNOM.EXO", EntryKind::kFile, ""},
    {-1, "FIGE.EXO", EntryKind::kReadOnly, ""},
    {-1, "FIGE.res", EntryKind::kReadOnly, ""},
    {-1, "DOSSIER.EXO", EntryKind::kFolder, ""},
    {-1, "TUBE.trv", EntryKind::kPipe, ""},
    {-1, "DEHORS.EXO", EntryKind::kLinkOut, "../dehors.EXO"},
    {-1, "HAUT.res", EntryKind::kLinkOut, "../dehors.res"},
    {-1, "LIEN.res", EntryKind::kLinkIn, "Paul.res"},
    {-1, "LIEN.EXO", EntryKind::kLinkIn, "LUNDI.EXO"},
    {-1, "BOUCLE.trv", EntryKind::kLinkLoop, "BOUCLE.trv"},
};
constexpr int kNameCount = static_cast<int>(std::size(kNames));

// The files outside the class folder that links lead to.
constexpr std::string_view kDecoys[] = {"dehors.EXO", "dehors.res"};

struct Engines {
  EngineFactory make;
  std::string_view folder;  // of the default exercise files
};
constexpr Engines kEngines[] = {
    {objet::makeEngine, "objet"}, {phrase::makeEngine, "phrase"}, {pronom::makeEngine, "pronom"},
    {sujet::makeEngine, "sujet"}};

// The key codes that a key byte of F0h to FEh stands for.
constexpr std::string_view kMacros[] = {
    std::string_view("\0\x48", 2),  // F0 Up
    std::string_view("\0\x50", 2),  // F1 Down
    std::string_view("\0\x4B", 2),  // F2 Left
    std::string_view("\0\x4D", 2),  // F3 Right
    std::string_view("\0\x47", 2),  // F4 Home
    std::string_view("\0\x4F", 2),  // F5 End
    std::string_view("\0\x49", 2),  // F6 PgUp
    std::string_view("\0\x51", 2),  // F7 PgDn
    std::string_view("\0\x52", 2),  // F8 Ins
    std::string_view("\0\x53", 2),  // F9 Del
    std::string_view("\0\x3B", 2),  // FA F1
    std::string_view("\0\x14", 2),  // FB Alt+T
    "MAZU\r",                       // FC the teacher word
    "Paul\r",                       // FD a pupil
    "FIN\r",                        // FE the end of the program
};

class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned word() {
    const unsigned low = byte();
    return low | (static_cast<unsigned>(byte()) << 8);
  }
  Bytes bytes(std::size_t n) {
    n = std::min(n, size_ - at_);
    Bytes out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) fault("cannot write " + path.string());
}

// One entry of a folder as it stands: its kind, its bytes or its target, its mode.
struct EntryState {
  fs::file_type type = fs::file_type::none;
  Bytes bytes;
  std::string target;
  mode_t mode = 0;
  friend bool operator==(const EntryState&, const EntryState&) = default;
};

std::map<std::string, EntryState> snapshot(const fs::path& folder) {
  std::map<std::string, EntryState> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) fault("lstat " + it->path().string());
    EntryState e;
    e.type = it->symlink_status().type();
    e.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) e.bytes = readFile(it->path());
    if (S_ISLNK(st.st_mode)) e.target = fs::read_symlink(it->path()).string();
    out[it->path().filename().string()] = std::move(e);
  }
  if (ec) fault("cannot list " + folder.string());
  return out;
}

void emptyFolder(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path());
}

// The folders of the whole run: a sandbox in memory when there is one, with
// the class folder and the files that links lead to outside it.
struct Sandbox {
  static constexpr std::string_view kPrefix = "exo-program-fuzz-";
  Sandbox() {
    std::error_code ec;
    const fs::path scratch = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    removeStale(scratch);
    root = scratch / (std::string(kPrefix) + std::to_string(::getpid()));
    folder = root / "classe";
    fs::remove_all(root);
    fs::create_directories(folder);
    for (const std::string_view decoy : kDecoys) writeFile(root / std::string(decoy), Bytes(272, 'x'));
    outside = snapshot(root);
    for (const auto& e : fs::directory_iterator(".")) cwdNames.insert(e.path().filename().string());
    for (int p = 0; p < 4; ++p) {
      for (int k = 0; k < 4; ++k) {
        const fs::path file = fs::path(EXO_DEFAULTS_DIR) / defaultName(p, k);
        defaults[p][k] = readFile(file);
        if (defaults[p][k].empty()) std::fprintf(stderr, "exo_program_fuzz: %s missing\n", file.c_str());
      }
    }
    const char* level = std::getenv("EXO_FUZZ_TRACE");
    trace = level ? std::atoi(level) : 0;
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The sandboxes of fuzzers that ended on a fault (an abort runs no destructor).
  static void removeStale(const fs::path& scratch) {
    std::error_code ec;
    for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!name.starts_with(kPrefix)) continue;
      const long pid = std::atol(name.c_str() + kPrefix.size());
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(it->path(), ec);
    }
  }
  static std::string defaultName(int program, int k) {
    static constexpr std::string_view kPrefixes[] = {"ZABCOB", "ZABCOP", "ZABPRO", "ZABSUJ"};
    return std::string(kPrefixes[program]) + std::to_string(k + 1) + ".EXO";
  }

  fs::path root, folder;
  std::map<std::string, EntryState> outside;
  std::set<std::string> cwdNames;
  Bytes defaults[4][4];
  int trace = 0;  // 1: each run's end, 2: the screen before every key
};

Sandbox& sandbox() {
  static Sandbox s;
  return s;
}

// ----- The platform -----

void dumpScreen(const HeadlessPlatform& platform, const std::string& title) {
  std::fprintf(stderr, "--- %s\n", title.c_str());
  for (int r = 0; r < kScreenRows; ++r) std::fprintf(stderr, "|%s|\n", cp437ToUtf8(platform.row(r), true).c_str());
}

// The headless platform, checking at every call what the program shows and
// how it reads keys.
class FuzzPlatform : public HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  void watch(Program& program) { program_ = &program; }
  void traceScreens() { traceScreens_ = true; }
  void traceSentences() { traceSentences_ = true; }

  void setCursor(int column, int row) override {
    if (column < 0 || column >= kScreenColumns || row < 0 || row >= kScreenRows) {
      fault("cursor at column " + std::to_string(column) + ", row " + std::to_string(row) +
            ": outside the 80 x 25 screen");
    }
    HeadlessPlatform::setCursor(column, row);
  }
  uint8_t rawKey() override {
    checkState();
    calls_ = 0;
    if (recording_ == Recording::kLive) {
      finishLive();
      last_ = program_->data.state.logPosition;
      pending_ = cells();
    }
    if (traceSentences_ && keysRead() == 0) dumpSentences();
    if (traceScreens_) dumpScreen(*this, "before key " + std::to_string(keysRead() + 1));
    return HeadlessPlatform::rawKey();
  }
  bool keyWaiting() override {
    count();
    return HeadlessPlatform::keyWaiting();
  }
  void flushKeyboard() override {
    count();
    const int position = program_ ? program_->data.state.logPosition : 0;
    if (recording_ == Recording::kReplay && program_->data.state.inputMode == InputMode::kReplay && position != last_) {
      if (position == static_cast<int>(replay_.size()) + 1) replay_.push_back(cells());
      last_ = position;
    }
    HeadlessPlatform::flushKeyboard();
  }
  bool waitForKey(unsigned milliseconds) override {
    count();
    return HeadlessPlatform::waitForKey(milliseconds);
  }
  void playTone(unsigned frequency, double seconds) override {
    count();
    HeadlessPlatform::playTone(frequency, seconds);
  }
  void bell() override {
    count();
    HeadlessPlatform::bell();
  }
  bool printerReady() override {
    count();
    return HeadlessPlatform::printerReady();
  }

  // The screen before each logged key of a live turn, and before each code
  // that its replay takes from the log (readReplayed flushes the keyboard
  // right after it has taken a code).
  enum class Recording { kNone, kLive, kReplay };
  void record(Recording r) {
    finishLive();
    recording_ = r;
    last_ = -1;
  }
  const std::vector<VideoMemory>& liveScreens() const { return live_; }
  const std::vector<VideoMemory>& replayScreens() const { return replay_; }

  void checkState() const {
    if (!program_) return;
    const ProgramState& st = program_->data.state;
    if (st.logPosition > kWorkLogSize) fault("logPosition " + std::to_string(st.logPosition) + " passes 2000");
    if (program_->data.results.resultsRowCount > kResultRows || program_->data.results.resultsRowCount < 0) {
      fault("resultsRowCount " + std::to_string(program_->data.results.resultsRowCount));
    }
  }

 private:
  // The key read last in a live turn was logged: its screen is kept.
  void finishLive() {
    if (recording_ != Recording::kLive || last_ < 0) return;
    if (program_->data.state.logPosition == last_ + 1 && last_ == static_cast<int>(live_.size())) {
      live_.push_back(pending_);
    }
    last_ = -1;
  }
  // The exercises as the program has loaded them, when it asks for its first key.
  void dumpSentences() const {
    for (int e = 0; e < kExercises; ++e) {
      for (int k = 0; k < kSentences; ++k) {
        std::fprintf(stderr, "exercise %d, sentence %d: \"%s\"\n", e + 1, k + 1,
                     cp437ToUtf8(program_->data.displayForm(e, k), true).c_str());
      }
    }
  }
  void count() {
    if (++calls_ > kMaxCallsWithoutKey) fault("the program goes on and on without reading a key");
  }
  Program* program_ = nullptr;
  long calls_ = 0;
  bool traceScreens_ = false;
  Recording recording_ = Recording::kNone;
  int last_ = -1;  // the logPosition at the last key read (live) or code taken (replay)
  VideoMemory pending_{};
  std::vector<VideoMemory> live_, replay_;
  bool traceSentences_ = false;
};

// ----- One run -----

Bytes baseContent(const Sandbox& box, int program, int base) {
  switch (base) {
    case 1: case 2: case 3: case 4: return box.defaults[program][base - 1];
    case 5: {  // an empty results table
      ResultsTable table;
      Bytes bytes(kResultsFileSize, 0);
      std::memcpy(bytes.data(), table.rows.data(), sizeof table.rows);
      return bytes;
    }
    case 6: return Bytes(kWorkLogSize, kLogEnd);  // an empty work log
    case 7: return box.defaults[(program + 1) % 4][0];  // another program's exercise
    default: return {};
  }
}

std::string diskName(const Sandbox&, int program, const NameEntry& entry) {
  if (entry.defaultIndex >= 0) return Sandbox::defaultName(program, entry.defaultIndex);
  return cp437ToUtf8(entry.name);
}

void makeEntry(const fs::path& path, const NameEntry& entry, const Bytes& content) {
  std::error_code ec;
  fs::remove_all(path, ec);
  switch (entry.kind) {
    case EntryKind::kFile: writeFile(path, content); break;
    case EntryKind::kReadOnly:
      writeFile(path, content);
      fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case EntryKind::kFolder: fs::create_directory(path); break;
    case EntryKind::kPipe: ::mkfifo(path.c_str(), 0600); break;
    case EntryKind::kLinkOut:
    case EntryKind::kLinkIn:
    case EntryKind::kLinkLoop: fs::create_symlink(std::string(entry.target), path); break;
  }
}

void script(FuzzPlatform& platform, const Bytes& keys) {
  bool duringWait = false;
  const auto push = [&](uint8_t code) {
    if (duringWait) platform.pressDuringWait(code);
    else platform.key(code);
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const uint8_t b = keys[i];
    if (b == 0xFF) {
      duringWait = true;
      continue;
    }
    if (b == key::kExtended) {
      const uint8_t scan = static_cast<uint8_t>(1 + (i + 1 < keys.size() ? keys[++i] : 0) % 134);
      push(0);
      push(scan);
    } else if (b >= 0xF0) {
      for (const char c : kMacros[b - 0xF0]) push(static_cast<uint8_t>(c));
    } else {
      push(b);
    }
    duringWait = false;
  }
}

// The temporary files of the saves (a teacher may name a file "x.tmp").
bool isTemporary(const std::string& name) { return name.starts_with(".exo-") && name.ends_with(".tmp"); }

bool looksLikeDataFile(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "exo" || extension == "res" || extension == "trv" || extension == "tmp";
}

// A name with something before its last dot and an extension after it, not
// blanks alone: a file that the lists of its kind show.
bool namesSomething(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const auto blank = [](std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; };
  return !blank(std::string_view(name).substr(0, dot)) && !blank(std::string_view(name).substr(dot + 1));
}

void checkFolder(const Sandbox& box, const std::map<std::string, EntryState>& before, int exerciseSize,
                 const std::set<std::string>& fixedLinks) {
  const auto after = snapshot(box.folder);
  const std::set<std::size_t> sizes = {static_cast<std::size_t>(exerciseSize), kResultsFileSize, kWorkLogSize};
  for (const auto& [name, entry] : after) {
    const auto old = before.find(name);
    const bool existed = old != before.end();
    if (existed && old->second == entry) continue;
    if (isTemporary(name)) fault("temporary file left: " + name);
    if (entry.type != fs::file_type::regular) fault("new or changed entry that is not a file: " + name);
    if (existed && old->second.type == fs::file_type::regular && (old->second.mode & 0200) == 0) {
      fault("read-only file changed: " + name);
    }
    if (!existed && !namesSomething(name)) fault("new file whose name or extension is blank: \"" + name + "\"");
    const bool keptSize = existed && old->second.type == fs::file_type::regular &&
                          entry.bytes.size() == old->second.bytes.size();
    if (!sizes.count(entry.bytes.size()) && !keptSize) {
      fault("file " + name + " written with " + std::to_string(entry.bytes.size()) + " bytes");
    }
  }
  for (const std::string& name : fixedLinks) {
    const auto now = after.find(name);
    if (now == after.end() || now->second != before.at(name)) fault("link that may not be used changed: " + name);
  }
  if (snapshot(box.root) != box.outside) fault("an entry beside the class folder was touched");
  // A name without the class folder would land in the current folder: a data
  // file appears there (other files may come and go: the fuzzer's own).
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (!box.cwdNames.count(name) && looksLikeDataFile(name)) fault("file written in the current folder: " + name);
  }
}

void traceRun(const Sandbox& box, int program, const FuzzPlatform& platform, const char* end) {
  std::fprintf(stderr, "=== exo-%s, %d keys read, %s\n", kEngines[program].folder.data(), platform.keysRead(), end);
  if (!platform.liveScreens().empty()) {
    std::fprintf(stderr, "  %zu screens of the turn, %zu of its replay\n", platform.liveScreens().size(),
                 platform.replayScreens().size());
  }
  for (const auto& [name, entry] : snapshot(box.folder)) {
    std::fprintf(stderr, "  %s (%zu bytes)\n", name.c_str(), entry.bytes.size());
  }
  dumpScreen(platform, "the last screen");
}

std::string screenText(const VideoMemory& cells) {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string row;
    for (int c = 0; c < kScreenColumns; ++c) row += static_cast<char>(cells[static_cast<std::size_t>(r * kScreenColumns + c)].ch);
    out += "|" + cp437ToUtf8(row, true) + "|\n";
  }
  return out;
}

// A pupil's turn as the login loop runs it, then its replay as "Revoir le
// travail du dernier élève" starts it; the replay must show the same screens.
const char* turnAndReplay(Program& p, FuzzPlatform& platform) {
  ProgramState& st = p.state();
  const auto startTurn = [&st] {
    st.currentExercise = 0;
    st.currentSentence = 0;
    st.runRequest = RunRequest::kRun;
    st.menuMemoryReset = true;
    st.panelMode = PanelMode::kCounters;
    st.keyCount = 0;
  };
  try {
    p.data.resetProgramState();
    loadDefaultExercises(p);
    st.inputMode = InputMode::kLive;
    p.session.pupilName = "Paul";
    p.data.log.resetWorkLog();
    st.logPosition = 0;
    startTurn();
    platform.record(FuzzPlatform::Recording::kLive);
    pupilTurn(p, p.session.pupilName);
  } catch (const ScriptExhausted&) {
    return "the keys ran out in the turn";
  }
  platform.record(FuzzPlatform::Recording::kNone);
  ResultsTable& results = p.data.results;
  if (results.resultsRowCount < kResultRows && results.rows[static_cast<std::size_t>(results.resultsRowCount)].inUse()) {
    ++results.resultsRowCount;
  }
  if (p.data.log.empty()) return "a turn without a key";
  const ResultsTable before = results;
  st.inputMode = InputMode::kReplay;
  st.logPosition = 0;
  startTurn();
  platform.record(FuzzPlatform::Recording::kReplay);
  const char* end = "the replay ended";
  try {
    pupilTurn(p, p.session.pupilName);
  } catch (const ScriptExhausted&) {
    end = "the keys ran out in the replay";
  }
  platform.record(FuzzPlatform::Recording::kNone);
  const auto& live = platform.liveScreens();
  const auto& replay = platform.replayScreens();
  for (std::size_t i = 0; i < std::min(live.size(), replay.size()); ++i) {
    if (live[i] != replay[i]) {
      fault("the replay shows another screen before logged key " + std::to_string(i + 1) + " (code " +
            std::to_string(p.data.log.bytes[i]) + ")\nlive:\n" + screenText(live[i]) + "replay:\n" +
            screenText(replay[i]));
    }
  }
  if (std::memcmp(&before.rows, &results.rows, sizeof results.rows) != 0 ||
      before.resultsRowCount != results.resultsRowCount) {
    fault("the replay wrote into the results table");
  }
  return end;
}

void run(const uint8_t* data, std::size_t size) {
  Sandbox& box = sandbox();
  Input in(data, size);
  const int program = in.byte() % 4;
  const uint8_t settings = in.byte();
  const int fileCount = in.byte() % 16;

  emptyFolder(box.folder);
  std::set<std::string> fixedLinks;
  for (int f = 0; f < fileCount; ++f) {
    const NameEntry& entry = kNames[in.byte() % kNameCount];
    Bytes content = baseContent(box, program, in.byte() % 8);
    const std::size_t offset = in.word() % (kMaxFileBytes + 1);
    const Bytes patch = in.bytes(in.word() % (kMaxFileBytes + 1));
    if (!patch.empty()) {
      if (content.size() < offset + patch.size()) content.resize(offset + patch.size(), 0);
      std::copy(patch.begin(), patch.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    const std::string name = diskName(box, program, entry);
    makeEntry(box.folder / name, entry, content);
    if (entry.kind == EntryKind::kLinkOut || entry.kind == EntryKind::kLinkLoop) fixedLinks.insert(name);
  }
  const Bytes keys = in.bytes(kMaxKeyBytes);
  const auto before = snapshot(box.folder);

  FuzzPlatform platform((settings & 1) == 0);
  platform.setPrinterReady((settings & 2) == 0);
  platform.setPrinterAccepts((settings & 4) == 0);
  script(platform, keys);
  Settings s;
  s.folder = box.folder;
  Program p(platform, kEngines[program].make, s);
  platform.watch(p);
  if (box.trace >= 2) platform.traceScreens();
  if (box.trace >= 3) platform.traceSentences();
  const char* end = "FIN";
  if (settings & 8) {
    end = turnAndReplay(p, platform);
  } else {
    try {
      programMain(p);
    } catch (const ScriptExhausted&) {
      end = "the keys ran out";
    }
  }
  platform.checkState();
  if (box.trace) traceRun(box, program, platform, end);
  checkFolder(box, before, p.data.book.layout().exerciseSize(), fixedLinks);
}

}  // namespace
}  // namespace exo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  exo::run(data, size);
  return 0;
}
