// What the tests of the web seat read back: a screen's rows as text and the
// files a seat wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/cp437.h"
#include "platform/platform.h"

namespace exo::test {

// The 25 rows of the cells as UTF-8 text, a line each (the CP437 glyphs).
inline std::string screenRows(const VideoMemory& cells) {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string row;
    for (int c = 0; c < kScreenColumns; ++c) row += static_cast<char>(cells[static_cast<std::size_t>(r * kScreenColumns + c)].ch);
    out += cp437ToUtf8(row, true) + "\n";
  }
  return out;
}

// Every file of a folder, by name, with its bytes.
inline std::map<std::string, std::string> folderFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

}  // namespace exo::test
