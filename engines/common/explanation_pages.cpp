/*
 * Draws pages of text items in windows of their own, one window replacing the last, either as a
 * series paced by keys or as a single page that waits for none. The scheme is selected before
 * drawing, since every colour is read from it.
 */
#include "engines/common/explanation_pages.h"

#include "core/keys.h"
#include "core/program.h"

namespace exo::common {

namespace {

constexpr int kExplanationScheme = 11;

uint8_t schemeAttr(const ColourScheme& scheme, ExplanationAttr attr) {
  switch (attr) {
    case ExplanationAttr::Plain: return scheme.plainAttr;
    case ExplanationAttr::Box: return scheme.boxAttr;
    case ExplanationAttr::High: return scheme.highlightAttr;
    default: return scheme.highlightFrameAttr;
  }
}

// The page in its own window, in place of the window open.
void drawPage(Screen& s, const ExplanationPage& page) {
  s.closeCurrentWindow();
  s.currentWindow = s.openWindow(page.left, page.top, page.width, page.height, s.scheme.boxAttr, s.scheme.frameAttr);
  for (const ExplanationItem& item : page.items) {
    // An item stores its row first, but windowText takes the column first.
    s.windowText(s.currentWindow, item.column, item.row, item.text, schemeAttr(s.scheme, item.attr), 0);
  }
}

}  // namespace

int showExplanationPages(Program& program, std::span<const ExplanationPage> pages) {
  Screen& s = program.screen;
  s.selectScheme(kExplanationScheme);
  // With no pages, no key is read and 0 is returned.
  int code = 0;
  for (const ExplanationPage& page : pages) {
    drawPage(s, page);
    code = waitForAnyKey(program, KeySource::KeyReader);
    // The window of the last page drawn stays open, for the caller to close.
    if (code == key::kAbort) break;
  }
  return code;
}

void showExplanationPage(Program& program, const ExplanationPage& page) {
  program.screen.selectScheme(kExplanationScheme);
  drawPage(program.screen, page);
}

}  // namespace exo::common
