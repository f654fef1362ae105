#include "platform/terminal/terminal_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "core/cp437.h"
#include "platform/terminal/cell_look.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every capability with a macro; these collide with names here.
#undef bell
#undef lines
#undef columns

namespace exo {

namespace {

// A lone Escape is known when no byte has followed it for this long. Long
// enough for a sequence split over a slow link, short enough not to be felt.
constexpr auto kEscapeDelay = std::chrono::milliseconds(50);

// How long a tone may go on after its time while the device plays what it holds.
constexpr auto kToneTail = std::chrono::milliseconds(100);

// Requests to end: the waits throw TerminalEnded, the program unwinds, saves
// what would be lost and ends by the signal. Besides the hangup and the stop
// requests, the signals that a program with no timer, no profiling and no use
// for SIGUSR1/SIGUSR2 only gets from someone who wants it to end, or from the
// system before it ends it: a CPU time limit reached, a power failure.
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Faults of the program itself: the terminal is restored at once and the
// program ends by the signal; nothing is saved.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
// Signals that would end the program over a write that fails: the write
// reports the fault instead (a printer command that stopped reading, a file
// size limit). Caught by a handler that does nothing rather than ignored, so
// that the commands the program starts get them as they should.
constexpr int kWriteFaultSignals[] = {SIGPIPE, SIGXFSZ};

// What the signal handlers need, set before they are installed. One terminal
// per process owns them.
int gSignalPipe[2] = {-1, -1};
// Readable from the first request to end on, never drained: what the printer
// watches while it waits on a job.
int gStopPipe[2] = {-1, -1};
volatile sig_atomic_t gEnding = 0;
volatile sig_atomic_t gStopRequests = 0;
char gRestoreBytes[512];
std::size_t gRestoreSize = 0;
int gRestoreFd = -1;
termios gRestoreTermios{};
struct sigaction gPreviousActions[NSIG];

// Puts the terminal back as it was, from inside a signal handler: only
// async-signal-safe calls.
void emergencyRestore() {
  if (gRestoreFd < 0) return;
  std::size_t done = 0;
  while (done < gRestoreSize) {
    const ssize_t n = write(gRestoreFd, gRestoreBytes + done, gRestoreSize - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(gRestoreFd, TCSANOW, &gRestoreTermios);
}

// Every request to end, the first or a later one, only takes note: the
// program leaves what it waits for and saves before it ends. A later request
// cuts short what is still waited for (the end of a printer command), never
// the saves. Only SIGKILL ends the program without its saves.
extern "C" void onEndingSignal(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  if (sig != SIGWINCH) {
    if (gEnding == 0) gEnding = sig;
    if (gStopRequests < 1000) gStopRequests = gStopRequests + 1;
    [[maybe_unused]] const ssize_t m = write(gStopPipe[1], &byte, 1);
  }
  [[maybe_unused]] const ssize_t n = write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

int stopRequests() { return gStopRequests; }

extern "C" void onWriteFaultSignal(int) {}

extern "C" void onFatalSignal(int sig) {
  emergencyRestore();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The requests to end are held back while one's handler runs: of two that
// come at once, the first is the one noted first.
void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (handler == onEndingSignal) {
    for (const int ending : kEndingSignals) sigaddset(&action.sa_mask, ending);
  }
  action.sa_flags = flags;
  sigaction(sig, &action, &gPreviousActions[sig]);
}

bool utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The character set that the locale's variables name for the characters
// (the first of LC_ALL, LC_CTYPE and LANG that is set: "ISO-8859-15" of
// fr_FR.ISO-8859-15@euro), or "" when it names none (C, POSIX, fr_FR).
std::string namedCharacterSet() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale = value;
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view set = locale.substr(dot + 1);
    return std::string(set.substr(0, set.find('@')));
  }
  return {};
}

bool utf8Name(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (c != '-' && c != '_') plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return plain == "utf8";
}

// Cells are drawn as UTF-8 whatever the locale says: a locale left unset
// (LANG missing) or C is common, and such a terminal is most likely UTF-8.
// A locale that names another character set says that the terminal is not:
// refused, since its screens would be garbled and é would not come through.
bool ensureUtf8Locale() {
  const std::string named = namedCharacterSet();
  if (!named.empty() && !utf8Name(named)) return false;
  std::setlocale(LC_ALL, "");
  if (utf8Locale()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) && utf8Locale()) return true;
  }
  return false;
}

std::string terminalName(const TerminalOptions& options) {
  if (!options.term.empty()) return options.term;
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

bool usableString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s; }

const char* capability(const char* name) {
  const char* s = tigetstr(name);
  return usableString(s) ? s : nullptr;
}

// The pair of a foreground and a different background in eight colours: 1 to 56.
int eightColourPair(int fg, int bg) { return 1 + bg * 7 + (fg < bg ? fg : fg - 1); }

// The terminal takes the cursor positioning of PaletteCells (ECMA-48) and can
// be written in its bottom right cell without scrolling.
bool positionsAsEcma48() {
  const char* cup = capability("cup");
  if (!cup || !capability("clear")) return false;
  const std::string positioning = tiparm(cup, 4, 9);
  return positioning == "\033[5;10H" && (tigetflag("am") <= 0 || tigetflag("xenl") > 0);
}

}  // namespace

std::string TerminalPlatform::check(const TerminalOptions& options) {
  if (!isatty(options.inputFd) || !isatty(options.outputFd)) {
    return "l'entrée et la sortie du programme doivent être un terminal.";
  }
  const std::string term = terminalName(options);
  if (term.empty()) return "la variable TERM n'est pas définie : le type du terminal est inconnu.";
  // The entry is only read here; a terminal already in use keeps its own.
  TERMINAL* const inUse = cur_term;
  int status = 0;
  if (setupterm(term.c_str(), options.outputFd, &status) != OK) {
    if (cur_term != inUse) del_curterm(cur_term);  // a hardcopy entry is refused, and yet made current
    set_curterm(inUse);
    if (status == -1) return "la base de description des terminaux (terminfo) est introuvable.";
    return "le type de terminal « " + term + " » (variable TERM) est inconnu.";
  }
  const bool addressable = capability("cup") != nullptr && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  del_curterm(cur_term);
  set_curterm(inUse);
  if (!addressable) return "le terminal « " + term + " » ne sait pas placer le curseur.";
  if (!ensureUtf8Locale()) {
    return "le terminal doit fonctionner en UTF-8 (par exemple LANG=fr_FR.UTF-8).";
  }
  return {};
}

std::unique_ptr<TerminalPlatform> TerminalPlatform::open(const TerminalOptions& options, std::string& error) {
  error = check(options);
  if (!error.empty()) return nullptr;
  std::unique_ptr<TerminalPlatform> platform(new TerminalPlatform(options));
  if (!platform->start(error)) return nullptr;
  return platform;
}

TerminalPlatform::TerminalPlatform(const TerminalOptions& options)
    : options_(options), printer_(options.printer, kPrinterJobTime, options.printerClock), tone_(options.sound) {
  video_.fill(Cell{});
}

TerminalPlatform::~TerminalPlatform() { restore(); }

bool TerminalPlatform::start(std::string& error) {
  tcgetattr(options_.inputFd, &savedTermios_);

  if (options_.handleSignals) {
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = "impossible de préparer les signaux.";
      return false;
    }
    gEnding = 0;
    gStopRequests = 0;
    printer_.watch({gStopPipe[0], stopRequests});
    gRestoreFd = -1;  // set once the restoring bytes are known
    // Installed before ncurses starts, so that ncurses leaves them to us.
    // The waits poll the pipe, which the handlers write to: restarting the
    // other calls loses nothing.
    for (const int sig : kEndingSignals) install(sig, onEndingSignal, SA_RESTART);
    install(SIGWINCH, onEndingSignal, SA_RESTART);
    for (const int sig : kFatalSignals) install(sig, onFatalSignal, SA_RESETHAND);
    for (const int sig : kWriteFaultSignals) install(sig, onWriteFaultSignal, SA_RESTART);
    signalsOwned_ = true;
  }

  // The size comes from the terminal itself, never from stale variables.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  outFile_ = fdopen(dup(options_.outputFd), "w");
  inFile_ = fdopen(dup(options_.inputFd), "r");
  const std::string term = terminalName(options_);
  screen_ = outFile_ && inFile_ ? newterm(term.c_str(), outFile_, inFile_) : nullptr;
  if (screen_ == nullptr) {
    error = "impossible de prendre la main sur le terminal « " + term + " ».";
    restore();
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  // Raw bytes both ways: no flow control, no signals from keys, no CR/NL
  // translation of what is typed.
  termios t{};
  if (tcgetattr(options_.inputFd, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(options_.inputFd, TCSANOW, &t);
  }
  def_prog_mode();

  setUpColours();
  cursorStyles_ = capability("Ss") != nullptr;
  // Alt+letter as Escape and the letter, not as an accented character (xterm).
  sendRaw("\033[?1036h");
  // The keypad in the mode that the entry's key strings describe (st sends
  // ESC [ P for Delete and ESC [ 4 h for Insert otherwise); the keys are read
  // by the entry's strings as well as by the decoder's own table.
  if (const char* s = capability("smkx")) sendRaw(s);
  std::vector<std::pair<std::string, uint8_t>> keyStrings;
  for (const KeyCapability& key : kKeyCapabilities) {
    if (const char* s = capability(key.name)) keyStrings.emplace_back(s, key.scanCode);
  }
  decoder_.setKeyStrings(std::move(keyStrings));
  // The terminal is asked for its cursor colour, which the cursor takes
  // back at the end; once it has answered, the cursor is drawn in the
  // foreground colour of the cell it stands on, as the PC drew it (st's and
  // kitty's light grey cursor hardly shows on the grey sentence box). Asked
  // of the terminals that know the cursor colour or the cursor styles or
  // have the 256-colour palette (kitty's entry has neither of the first
  // two), which read such a query; one that does not answer keeps its colour.
  cursorColours_ = colour_ && (capability("Cs") != nullptr || cursorStyles_ || depth_ == Depth::Palette);
  if (cursorColours_) sendRaw("\033]12;?\007");
  prepareEmergencyRestore();
  growIfSmall();
  return true;
}

void TerminalPlatform::setUpColours() {
  colour_ = false;
  depth_ = Depth::Monochrome;
  if (options_.monochrome || !has_colors() || start_color() != OK) return;
  // Pair 0 is only used by ncurses itself, to leave the terminal in its own
  // colours after each update.
  use_default_colors();
  const std::optional<ColourStrings> palette = terminfoColourStrings();
  if (palette && positionsAsEcma48()) {
    // The cells are drawn by PaletteCells: ncurses would send the foreground
    // and the background as two sequences and reset them after each update.
    depth_ = Depth::Palette;
    paletteCells_ = PaletteCells(*palette);
    clearScreen_ = capability("clear");
  } else if (COLORS >= 16 && COLOR_PAIRS > 128) {
    depth_ = Depth::Sixteen;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) init_extended_pair(1 + bg * 16 + fg, ansiColour(fg), ansiColour(bg));
    }
  } else if (COLORS >= 8 && COLOR_PAIRS > 56) {
    // Eight colours: a bright foreground is drawn bold, the one form of
    // brightness that such a terminal can be asked for. A foreground of the
    // background's colour needs no pair of its own (see eightColourPair), so
    // 56 pairs do, and the usual 64 are enough.
    depth_ = Depth::Eight;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        if (fg == bg) continue;
        init_pair(static_cast<short>(eightColourPair(fg, bg)), static_cast<short>(ansiColour(fg)),
                  static_cast<short>(ansiColour(bg)));
      }
    }
  } else {
    return;
  }
  colour_ = true;
}

void TerminalPlatform::prepareEmergencyRestore() {
  if (!signalsOwned_) return;
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    if (const char* s = capability(name)) bytes += s;
  }
  bytes += endingBytes();
  gRestoreFd = -1;  // no restore from a handler while the bytes change
  gRestoreSize = std::min(bytes.size(), sizeof gRestoreBytes);
  std::memcpy(gRestoreBytes, bytes.data(), gRestoreSize);
  gRestoreTermios = savedTermios_;
  gRestoreFd = options_.inputFd;
}

// What the program changed beyond ncurses, put back: the cursor style, the
// cursor colour, the keypad mode, the Alt key.
std::string TerminalPlatform::endingBytes() {
  std::string bytes;
  if (cursorStyles_) bytes += "\033[0 q";
  if (!cursorColourSet_.empty() && decoder_.cursorColour()) bytes += cursorColourString(*decoder_.cursorColour());
  if (const char* s = capability("rmkx")) bytes += s;
  bytes += "\033[?1036l";
  return bytes;
}

std::string TerminalPlatform::cursorColourString(const std::string& colour) {
  if (const char* cs = capability("Cs")) return tiparm(cs, colour.c_str());
  return "\033]12;" + colour + "\007";
}

// The bytes that give the cursor the foreground colour of the cell it stands
// on, when it has changed; none before the terminal has told its own colour.
std::string TerminalPlatform::cursorColourChange() {
  if (!cursorColours_ || shape_ == CursorShape::Hidden || !decoder_.cursorColour()) return {};
  const int row = std::clamp(cursorRow_, 0, kScreenRows - 1);
  const int column = std::clamp(cursorColumn_, 0, kScreenColumns - 1);
  const int foreground = colourLook(video_[static_cast<std::size_t>(row * kScreenColumns + column)].attr).foreground;
  const uint32_t rgb = depth_ == Depth::Palette ? paletteRgb(paletteColour(foreground)) : kPcRgb[foreground];
  char name[8];
  std::snprintf(name, sizeof name, "#%06X", static_cast<unsigned>(rgb));
  if (cursorColourSet_ == name) return {};
  const bool first = cursorColourSet_.empty();
  cursorColourSet_ = name;
  if (first) prepareEmergencyRestore();  // from now on the colour is given back too
  return cursorColourString(name);
}

void TerminalPlatform::restore() {
  if (screen_ != nullptr) {
    sendRaw(paletteCells_.reset());
    set_term(screen_);
    curs_set(1);
    const std::string ending = endingBytes();
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    sendRaw(ending);
  }
  if (outFile_) std::fclose(outFile_);
  if (inFile_) std::fclose(inFile_);
  outFile_ = inFile_ = nullptr;
  tcsetattr(options_.inputFd, TCSADRAIN, &savedTermios_);
  if (signalsOwned_) {
    gRestoreFd = -1;
    for (const int sig : kEndingSignals) sigaction(sig, &gPreviousActions[sig], nullptr);
    sigaction(SIGWINCH, &gPreviousActions[SIGWINCH], nullptr);
    for (const int sig : kFatalSignals) sigaction(sig, &gPreviousActions[sig], nullptr);
    for (const int sig : kWriteFaultSignals) sigaction(sig, &gPreviousActions[sig], nullptr);
    close(gSignalPipe[0]);
    close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
    printer_.watch({-1, stopRequests});  // the requests still count, for the end of its commands
    close(gStopPipe[0]);
    close(gStopPipe[1]);
    gStopPipe[0] = gStopPipe[1] = -1;
    signalsOwned_ = false;
  }
}

// A terminal smaller than the screen is asked to grow (xterm's window
// operation; terminals that do not have it ignore it) and given a moment.
void TerminalPlatform::growIfSmall() {
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
  if (!tooSmall_ || !options_.askForSize) return;
  char request[32];
  std::snprintf(request, sizeof request, "\033[8;%d;%dt", std::max(LINES, kScreenRows), std::max(COLS, kScreenColumns));
  sendRaw(request);
  const auto deadline = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < deadline) {
    winsize ws{};
    if (ioctl(options_.outputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row >= kScreenRows && ws.ws_col >= kScreenColumns) {
      resized();
      return;
    }
    poll(nullptr, 0, 20);
  }
}

void TerminalPlatform::resized() {
  winsize ws{};
  if (ioctl(options_.outputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
  noticeShown_ = false;
  full_ = true;
}

void TerminalPlatform::showNotice() {
  if (noticeShown_) return;
  sendRaw(paletteCells_.reset());  // ncurses draws the notice in the default colours
  wchar_t size[64];
  std::swprintf(size, 64, L"(%d x %d pour l'instant)", COLS, LINES);
  const wchar_t* lines[] = {L"Fenêtre trop petite :", L"agrandissez-la à", L"80 colonnes", L"et 25 lignes.", size};
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  int row = 0;
  for (const wchar_t* line : lines) {
    if (row >= LINES) break;
    mvwaddnwstr(stdscr, row++, 0, line, COLS);
  }
  leaveok(stdscr, TRUE);
  curs_set(0);
  shownShape_ = -1;
  clearok(curscr, TRUE);
  wrefresh(stdscr);
  noticeShown_ = true;
  full_ = true;
}

void TerminalPlatform::setCursor(int column, int row) {
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalPlatform::drawCell(int index) {
  const Cell cell = video_[static_cast<std::size_t>(index)];
  const CellLook look = colour_ ? colourLook(cell.attr) : monochromeLook(cell.attr);
  wchar_t text[2] = {look.invisible ? L' ' : static_cast<wchar_t>(kCp437Glyphs[cell.ch]), L'\0'};
  attr_t attrs = A_NORMAL;
  if (look.blink) attrs |= A_BLINK;
  if (look.underline) attrs |= A_UNDERLINE;
  if (look.reverse) attrs |= A_REVERSE;
  if (look.bright) attrs |= A_BOLD;
  int pair = 0;
  if (depth_ == Depth::Sixteen) {
    pair = 1 + look.background * 16 + look.foreground;
  } else if (depth_ == Depth::Eight) {
    int fg = look.foreground & 7;
    if (look.foreground & 8) attrs |= A_BOLD;
    if (fg == look.background) {
      // The character does not show on its background: a blank in any pair
      // of that background (bright, it is shown in the other grey).
      if (!(look.foreground & 8)) text[0] = L' ';
      fg = look.background == 7 ? 0 : 7;
    }
    pair = eightColourPair(fg, look.background);
  }
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(pair), &pair);
  // The bottom right cell cannot move the cursor on: ncurses draws it and
  // reports an error, which means nothing here.
  mvwadd_wch(stdscr, index / kScreenColumns, index % kScreenColumns, &cc);
}

void TerminalPlatform::applyCursorShape() {
  if (shape_ == CursorShape::Hidden) {
    curs_set(0);
    shownShape_ = static_cast<int>(shape_);
    return;
  }
  // Shown with cnorm first: on many entries (screen, mlterm, konsole, putty,
  // rxvt...) the very visible cursor's string does not undo the hidden one.
  curs_set(1);
  if (cursorStyles_) {
    // Steady block or steady underline; sent once ncurses has sent the rest.
    pendingStyle_ = tiparm(capability("Ss"), shape_ == CursorShape::Block ? 2 : 4);
  } else if (shape_ == CursorShape::Block) {
    curs_set(2);
  }
  shownShape_ = static_cast<int>(shape_);
}

void TerminalPlatform::present() {
  if (screen_ == nullptr) return;
  if (tooSmall_) return showNotice();
  if (depth_ == Depth::Palette) return presentPalette();
  bool changed = false;
  if (full_) {
    werase(stdscr);
    clearok(curscr, TRUE);
    changed = true;
  }
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (full_ || video_[k] != shown_[k]) {
      drawCell(i);
      shown_[k] = video_[k];
      changed = true;
    }
  }
  full_ = false;
  if (static_cast<int>(shape_) != shownShape_) {
    applyCursorShape();
    changed = true;
  }
  if (shape_ == CursorShape::Hidden) {
    leaveok(stdscr, TRUE);  // no cursor moves sent for a cursor nobody sees
  } else {
    leaveok(stdscr, FALSE);
    const int row = std::clamp(cursorRow_, 0, kScreenRows - 1);
    const int column = std::clamp(cursorColumn_, 0, kScreenColumns - 1);
    wmove(stdscr, row, column);
    if (row != shownRow_ || column != shownColumn_) changed = true;
    shownRow_ = row;
    shownColumn_ = column;
  }
  if (changed) wrefresh(stdscr);
  sendRaw(std::exchange(pendingStyle_, {}) + cursorColourChange());
}

void TerminalPlatform::presentPalette() {
  std::string out;
  paletteCells_.update(out, video_, shown_, full_, clearScreen_);
  shown_ = video_;
  full_ = false;
  const bool shapeChanged = static_cast<int>(shape_) != shownShape_;
  if (shapeChanged) applyCursorShape();  // sent by ncurses at once
  if (shape_ == CursorShape::Hidden) {
    shownRow_ = shownColumn_ = -1;  // placed again when it shows
  } else {
    const int row = std::clamp(cursorRow_, 0, kScreenRows - 1);
    const int column = std::clamp(cursorColumn_, 0, kScreenColumns - 1);
    if (!out.empty() || shapeChanged || row != shownRow_ || column != shownColumn_) {
      out += "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    }
    shownRow_ = row;
    shownColumn_ = column;
  }
  out += std::exchange(pendingStyle_, {});
  out += cursorColourChange();
  sendRaw(out);
}

void TerminalPlatform::sendRaw(std::string_view bytes) {
  if (bytes.empty()) return;
  if (outFile_) std::fflush(outFile_);  // after what ncurses has written
  while (!bytes.empty()) {
    const ssize_t n = write(options_.outputFd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Input and waiting.

void TerminalPlatform::pump(int timeoutMs) {
  pollfd fds[2] = {{options_.inputFd, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
  const nfds_t count = signalsOwned_ ? 2 : 1;
  const int n = poll(fds, count, timeoutMs);
  if (n < 0) {
    if (signalsOwned_) takeSignals();
    return;
  }
  if (count == 2 && fds[1].revents != 0) takeSignals();
  if (fds[0].revents != 0) readInput();
}

void TerminalPlatform::readInput() {
  char bytes[512];
  const ssize_t n = read(options_.inputFd, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) throw TerminalEnded{SIGHUP};  // the terminal is gone
  const auto now = Clock::now();
  if (decoder_.partial() && now - lastInput_ >= kEscapeDelay) decoder_.expire();
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
  lastInput_ = now;
  // A key that does not fit in the type-ahead rings the bell as it comes,
  // during a tone too, as the PC's keyboard did.
  for (int k = decoder_.takeOverflows(); k > 0; --k) beep();
}

void TerminalPlatform::takeSignals() {
  unsigned char signals[64];
  bool resize = false;
  ssize_t n;
  while ((n = read(gSignalPipe[0], signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < n; ++i) resize = resize || signals[i] == SIGWINCH;
  }
  if (gEnding != 0) throw TerminalEnded{gEnding};
  if (resize) {
    resized();
    present();  // the program is waiting: the screen may be drawn
  }
}

void TerminalPlatform::settleEscape() {
  if (decoder_.partial() && Clock::now() - lastInput_ >= kEscapeDelay) decoder_.expire();
  if (tooSmall_) decoder_.dropAll();  // keys typed at a notice are not meant for the screen behind it
  // A character without a key code is refused with the bell when the program comes to it.
  for (int n = decoder_.takeRefusals(); n > 0; --n) bell();
  // The terminal has told its cursor colour: the cursor may take its cell's.
  if (cursorColours_ && !colourAnswered_ && decoder_.cursorColour()) {
    colourAnswered_ = true;
    present();
  }
}

// The milliseconds to wait for a time to come, rounded up; -1 once it has come.
int TerminalPlatform::millisecondsUntil(Clock::time_point when) {
  const auto left = when - Clock::now();
  if (left <= Clock::duration::zero()) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

int TerminalPlatform::escapeWaitLeft() const { return std::max(1, millisecondsUntil(lastInput_ + kEscapeDelay)); }

uint8_t TerminalPlatform::rawKey() {
  present();
  tone_.prepare();  // the program waits: the sound device may be opened now
  for (;;) {
    settleEscape();
    if (decoder_.ready()) return decoder_.pop();
    pump(decoder_.partial() ? escapeWaitLeft() : -1);
  }
}

bool TerminalPlatform::keyWaiting() {
  present();
  pump(0);
  settleEscape();
  return decoder_.ready();
}

void TerminalPlatform::flushKeyboard() {
  // Everything the terminal has sent goes through the decoder, so that a
  // sequence cut by the flush is dropped whole.
  for (int reads = 0; reads < 64; ++reads) {
    pollfd fd{options_.inputFd, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || fd.revents == 0) break;
    readInput();
  }
  decoder_.dropAll();
}

bool TerminalPlatform::waitForKey(unsigned milliseconds) {
  present();
  tone_.prepare();
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    settleEscape();
    if (decoder_.ready()) return true;
    const int left = millisecondsUntil(deadline);
    if (left < 0) return false;
    pump(decoder_.partial() ? std::min(left, escapeWaitLeft()) : left);
  }
}

void TerminalPlatform::playTone(unsigned frequency, double seconds) {
  // The tone sounds through the sound card, or is silent; either way it takes
  // its time, and keys typed meanwhile are kept for later.
  present();
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  tone_.start(frequency, seconds, deadline);
  for (;;) {
    const int left = millisecondsUntil(deadline);
    if (left < 0) break;
    pump(left);
  }
  // The device may still hold its last few milliseconds; a device that is
  // slower than that is not waited for.
  const auto limit = deadline + kToneTail;
  while (tone_.playing()) {
    const int left = millisecondsUntil(limit);
    if (left < 0) break;
    pump(std::min(left, 2));
  }
}

bool TerminalPlatform::printJob(std::string_view cp437Bytes) {
  const bool printed = printer_.print(cp437Bytes);
  if (gEnding != 0) throw TerminalEnded{gEnding};  // the job was abandoned for it, or came to its end
  return printed;
}

int TerminalPlatform::stopRequest() const { return signalsOwned_ ? static_cast<int>(gEnding) : 0; }

void TerminalPlatform::bell() {
  present();
  beep();
}

}  // namespace exo
