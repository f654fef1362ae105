/*
 * Runs one program on a web platform and turns how it went into end lines and an exit status. The
 * platform outlives the program, so the lines can still go out once the program is gone.
 */
#include "platform/web/seat.h"

#include <errno.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/settings/settings.h"
#include "platform/web/web_platform.h"

namespace exo::web {

int runAtWebSeat(int fd, EngineFactory makeEngine, bool autoSave, void (*body)(Program&)) {
  WebSeatOptions options;
  options.fd = fd;
  options.handleSignals = true;
  std::string error;
  std::optional<StartSettings> settings = settingsFromEnvironment(error);
  if (settings) {
    options.colour = !settings->monochrome;
    options.sound = settings->sound;
  }
  // Built even when the settings failed, because the reason goes to the server through it.
  WebPlatform platform(options);
  if (!settings) {
    platform.sendEndLine(error);
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  settings->program.autoSave = autoSave;
  EndReport report;
  try {
    Program program(platform, makeEngine, settings->program);
    body(program);
    // Moved out before program is destroyed at the end of this block.
    report = std::move(program.endReport);
  } catch (const std::exception& e) {
    report.lines.push_back(std::string("erreur inattendue : ") + e.what());
    report.saveFailed = true;
    std::fprintf(stderr, "%s\n", report.lines.back().c_str());
  }
  for (const std::string& line : report.lines) platform.sendEndLine(line);
  return report.saveFailed ? 1 : 0;
}

}  // namespace exo::web
