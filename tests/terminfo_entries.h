// The terminal types of the machine's terminfo database (Debian's: ncurses-base
// and ncurses-term), for the tests that go through every entry, and a scope
// in which one of them is the current entry (setupterm).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

#include <filesystem>
#include <set>
#include <string>

namespace exo {

inline std::set<std::string> terminfoEntries() {
  std::set<std::string> names;
  for (const char* top : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code ec;
    for (const auto& letter : std::filesystem::directory_iterator(top, ec)) {
      if (!letter.is_directory()) continue;
      for (const auto& entry : std::filesystem::directory_iterator(letter.path(), ec)) {
        names.insert(entry.path().filename().string());
      }
    }
  }
  return names;
}

// The entry named is the current one for the scope (ok() when it was found).
class TerminfoEntry {
 public:
  explicit TerminfoEntry(const std::string& name) : previous_(cur_term) {
    const int fd = open("/dev/null", O_WRONLY);
    int status = 0;
    ok_ = setupterm(name.c_str(), fd, &status) == OK;
    close(fd);
  }
  ~TerminfoEntry() {
    // A hardcopy or generic entry is refused, and yet made current.
    if (cur_term != previous_) del_curterm(cur_term);
    set_curterm(previous_);
  }
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;
  bool ok() const { return ok_; }
  // A string capability, or "" when the entry has none.
  static std::string string(const char* name) {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<const char*>(-1) ? s : "";
  }

 private:
  TERMINAL* previous_;
  bool ok_ = false;
};

}  // namespace exo
