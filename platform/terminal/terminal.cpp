#include "platform/terminal/terminal.h"

#include <errno.h>
#include <signal.h>
#include <syslog.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/settings/settings.h"
#include "platform/terminal/terminal_platform.h"

namespace exo {

namespace {

int refuse(const std::string& why) {
  std::fprintf(stderr, "%s : %s\n", program_invocation_short_name, why.c_str());
  return 1;
}

// The end lines go to the system log too: a terminal that went away (a window
// closed) shows them to nobody, and the technician finds them there.
void logEndLines(const EndReport& report) {
  if (report.lines.empty()) return;
  openlog(program_invocation_short_name, LOG_PID, LOG_USER);
  for (const std::string& line : report.lines) syslog(report.saveFailed ? LOG_ERR : LOG_NOTICE, "%s", line.c_str());
  closelog();
}

}  // namespace

int runInTerminal(EngineFactory makeEngine, void (*body)(Program&)) {
  TerminalOptions options;
  std::string error = TerminalPlatform::check(options);
  if (!error.empty()) return refuse(error);
  const std::optional<StartSettings> settings = settingsFromEnvironment(error);
  if (!settings) return refuse(error);
  options.printer = settings->printer;
  options.sound.enabled = settings->sound;
  options.monochrome = settings->monochrome;

  std::unique_ptr<TerminalPlatform> platform = TerminalPlatform::open(options, error);
  if (!platform) return refuse(error);
  EndReport report;
  std::string unexpected;  // a fault that the program did not foresee (it saved before it ended)
  try {
    Program program(*platform, makeEngine, settings->program);
    try {
      body(program);
    } catch (const std::exception& e) {
      unexpected = e.what();
    }
    report = std::move(program.endReport);
  } catch (const TerminalEnded& ended) {
    report.signal = ended.signal;
  } catch (const std::exception& e) {
    unexpected = e.what();
  }
  // What the printer still runs is ended once the saves are made, while the
  // signals are still the program's own (a further request cuts it short).
  platform->endPrinterJobs();
  // A request that came while the program saved, with no wait to end: the
  // program still ends by it.
  if (report.signal == 0 && unexpected.empty()) report.signal = platform->stopRequest();
  platform->restore();
  for (const std::string& line : report.lines) std::fprintf(stderr, "%s : %s\n", program_invocation_short_name, line.c_str());
  std::fflush(stderr);
  logEndLines(report);
  if (!unexpected.empty()) return refuse("erreur inattendue : " + unexpected);
  if (report.signal != 0) {
    // End the way the signal would have ended the program.
    signal(report.signal, SIG_DFL);
    raise(report.signal);
    return 128 + report.signal;
  }
  return report.saveFailed ? 1 : 0;
}

}  // namespace exo
