// What the fuzzers share: a property that must hold, and a folder of their own.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace exo::fuzz {

// Stops the run, and libFuzzer keeps the input, when a promised property fails.
inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

// A folder for the files of this process ("NAME-PID"), in memory when there
// is one: every save syncs its file.
inline std::filesystem::path scratchFolder(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  return base / (std::string(name) + "-" + std::to_string(::getpid()));
}

}  // namespace exo::fuzz
