#include "platform/web/seat.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/terminal/settings.h"
#include "platform/web/web_platform.h"

namespace exo::web {

namespace {

bool noColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

}  // namespace

int runAtWebSeat(int fd, EngineFactory makeEngine, bool autoSave, void (*body)(Program&)) {
  WebSeatOptions options;
  options.fd = fd;
  options.handleSignals = true;
  options.colour = !noColorRequested();
  std::string error;
  std::optional<Settings> settings = settingsFromEnvironment(error);
  const std::optional<bool> sound = soundSetting(std::getenv("EXO_SON"));
  if (settings && !sound) error = "EXO_SON ne convient pas. Valeurs possibles : oui ou non.";
  if (sound) options.sound = *sound;
  WebPlatform platform(options);
  if (!settings || !sound) {
    platform.sendEndLine(error);
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  settings->autoSave = autoSave;
  EndReport report;
  try {
    Program program(platform, makeEngine, *settings);
    body(program);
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
