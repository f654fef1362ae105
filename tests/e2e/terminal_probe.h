// What the terminal probe shows, for the probe and for its tests: the rows of
// its keys and of its status, and how the codes read are written on a row.
#pragma once

#include <string>
#include <vector>

namespace exo::e2e {

inline constexpr int kKeysRow = 20;
inline constexpr int kStatusRow = 17;

// The codes read so far, the latest ones that fit on one row.
inline std::string latestCodes(const std::vector<int>& codes) {
  std::string shown;
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    const std::string code = std::to_string(*it);
    if (shown.size() + code.size() + 1 > 78) break;
    shown = shown.empty() ? code : code + " " + shown;
  }
  return shown;
}

}  // namespace exo::e2e
