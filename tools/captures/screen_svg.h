// A text screen of 80 x 25 cells as an SVG picture, for the teachers' guide:
// the 16 PC colours, the box-drawing and block characters drawn as lines and
// rectangles in their cells (crisp at any size), every other character as
// text in a monospace font, and the cursor where it is visible. The same
// screen always gives the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace exo::tool {

struct ScreenShot {
  VideoMemory cells{};
  int cursorColumn = 0;
  int cursorRow = 0;
  CursorShape cursor = CursorShape::Hidden;
};

// The picture of a screen; title (UTF-8) names it for readers that cannot see it.
std::string screenSvg(const ScreenShot& shot, std::string_view title);

}  // namespace exo::tool
