// The guide's pictures: a screen of cells as SVG, with the box-drawing and
// block characters drawn as strokes and rectangles in their cells (a cell is
// 10 x 20 units), other characters as text, and the cursor.
#include "tools/captures/screen_svg.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp437.h"

namespace exo::tool {
namespace {

ScreenShot screenWith(int row, int column, std::string_view cp437, uint8_t attr = 0x1E) {
  ScreenShot shot;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    shot.cells[static_cast<std::size_t>(row * kScreenColumns + column) + i] = Cell{static_cast<uint8_t>(cp437[i]), attr};
  }
  return shot;
}

bool has(const std::string& svg, const std::string& part) { return svg.find(part) != std::string::npos; }

TEST(ScreenSvg, BoxCharactersAreStrokesThatMeetAsTheGlyphsDraw) {
  struct Case {
    const char* glyphs;  // UTF-8, drawn from the top left cell
    std::vector<std::string> strokes;
  };
  const Case cases[] = {
      // A single corner meets at the cell's centre; a run of lines is one stroke.
      {"┌──", {"M5 10H30", "M5 10V20"}},
      // A double corner: the outer strokes meet at the far side, the inner ones at the near side.
      {"╔", {"M2.5 7H10", "M2.5 7V20", "M7.5 13H10", "M7.5 13V20"}},
      // A single line that ends on a double one reaches its far stroke.
      {"╓", {"M2.5 10H10", "M2.5 10V20", "M7.5 10V20"}},
      // Through a double line crossing, each quarter turns its own corner.
      {"╬", {"M0 7H2.5", "M7.5 7H10", "M0 13H2.5", "M7.5 13H10"}},
  };
  for (const Case& c : cases) {
    const std::string svg = screenSvg(screenWith(0, 0, *utf8ToCp437(c.glyphs)), "");
    for (const std::string& stroke : c.strokes) EXPECT_TRUE(has(svg, stroke)) << c.glyphs << ": " << stroke << "\n" << svg;
    EXPECT_FALSE(has(svg, "<text")) << c.glyphs << " drawn as text";
    EXPECT_TRUE(has(svg, "stroke=\"#FFFF55\"")) << c.glyphs << ": the foreground colour";
  }
}

TEST(ScreenSvg, ColoursBlocksAndTextInTheirCells) {
  ScreenShot shot = screenWith(2, 3, "a<b&\x82", 0x4F);  // white on red, then é
  shot.cells[5 * kScreenColumns + 0] = Cell{0xDC, 0x07};  // ▄
  shot.cells[5 * kScreenColumns + 1] = Cell{0xDC, 0x07};
  shot.cells[6 * kScreenColumns + 0] = Cell{0xB1, 0x9E};  // ▒, yellow on blue, blinking
  const std::string svg = screenSvg(shot, "Une \"image\" & son titre");
  EXPECT_TRUE(has(svg, "<title>Une &quot;image&quot; &amp; son titre</title>"));
  EXPECT_TRUE(has(svg, "<rect x=\"30\" y=\"40\" width=\"50\" height=\"20\" fill=\"#AA0000\"/>"));
  // Each character in its own element at the centre of its cell, so that
  // every SVG renderer puts it there.
  EXPECT_TRUE(has(svg, "<g fill=\"#FFFFFF\"><text x=\"35\" y=\"55\">a</text><text x=\"45\" y=\"55\">&lt;</text>"
                       "<text x=\"55\" y=\"55\">b</text><text x=\"65\" y=\"55\">&amp;</text>"
                       "<text x=\"75\" y=\"55\">é</text></g>"))
      << svg;
  // Two lower halves are one rectangle; a shade lets half its colour through.
  EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"110\" width=\"20\" height=\"10\" fill=\"#AAAAAA\"/>"));
  EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"120\" width=\"10\" height=\"20\" fill=\"#0000AA\"/>"));
  EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"120\" width=\"10\" height=\"20\" fill=\"#FFFF55\" fill-opacity=\"0.5\"/>"));
  EXPECT_EQ(svg, screenSvg(shot, "Une \"image\" & son titre"));
}

TEST(ScreenSvg, TheCursorShowsWhereAndAsItIs) {
  ScreenShot shot = screenWith(13, 44, "x", 0x30);
  shot.cursorRow = 13;
  shot.cursorColumn = 44;
  const std::string bar = "<rect x=\"440\" y=\"277\" width=\"10\" height=\"2\" fill=\"#000000\"/>";
  const std::string block = "<rect x=\"440\" y=\"260\" width=\"10\" height=\"20\" fill=\"#000000\"/>";

  shot.cursor = CursorShape::Hidden;
  std::string svg = screenSvg(shot, "");
  EXPECT_FALSE(has(svg, bar) || has(svg, block));

  shot.cursor = CursorShape::Normal;
  svg = screenSvg(shot, "");
  EXPECT_TRUE(has(svg, bar)) << svg;
  EXPECT_GT(svg.find(bar), svg.find("<text")) << "the bar lies over the character";

  // A block cursor lies under its character, which takes the background colour.
  shot.cursor = CursorShape::Block;
  svg = screenSvg(shot, "");
  EXPECT_TRUE(has(svg, block)) << svg;
  EXPECT_LT(svg.find(block), svg.find("<text"));
  EXPECT_TRUE(has(svg, "<g fill=\"#00AAAA\"><text x=\"445\" y=\"275\">x</text></g>")) << svg;
}

}  // namespace
}  // namespace exo::tool
