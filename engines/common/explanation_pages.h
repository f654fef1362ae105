// The pages of grammar of the four programs: items of text at their places in
// a page's window, each in one of the attributes of the current scheme.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace exo {
class Program;
}

namespace exo::common {

// The scheme attribute an item is drawn in: plainAttr, boxAttr,
// highlightAttr or highlightFrameAttr.
enum class ExplanationAttr : uint8_t { Plain, Box, High, HighFrame };

struct ExplanationItem {
  uint8_t row, column;
  ExplanationAttr attr;
  std::string_view text;
};

// A page: its window and the items drawn in it.
struct ExplanationPage {
  int left, top, width, height;
  std::span<const ExplanationItem> items;
};

// Items first to last of a table.
constexpr std::span<const ExplanationItem> itemRange(std::span<const ExplanationItem> items, int first, int last) {
  return items.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

// The pages one after another, each ended by a key; the last key read (the
// abort key stops at once and the later pages are not shown).
int showExplanationPages(Program& program, std::span<const ExplanationPage> pages);
// One page; it reads no key.
void showExplanationPage(Program& program, const ExplanationPage& page);

}  // namespace exo::common
