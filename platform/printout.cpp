/*
 * Drops the NUL bytes first, then converts what remains to UTF-8 in one call.
 */
#include "platform/printout.h"

#include "core/cp437.h"

namespace exo {

std::string printoutText(std::string_view cp437Job) {
  std::string text;
  text.reserve(cp437Job.size());
  for (const char c : cp437Job) {
    if (c != '\0') text += c;
  }
  return cp437ToUtf8(text);
}

}  // namespace exo
