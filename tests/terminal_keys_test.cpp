// The terminal's key decoder, byte by byte: what each sequence that
// terminals send gives as PC key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace exo {
namespace {

// The input of one case: chunks of bytes fed one after the other; kPause
// between two chunks stands for the escape delay passing with no byte. The
// delay always passes after the last chunk.
const std::string kPause = "<pause>";
// In the codes: a refused character (no CP437 form), for which the platform rings the bell.
constexpr int kRefused = -1;

// An ordinary key is one number in codes; an extended key is two, 0 and then its scan code, so Up
// is written 0, 72.
struct Case {
  const char* name;
  std::vector<std::string> input;
  std::vector<int> codes;
};

// Runs one case through a fresh decoder, so no state passes from one case to the next, and returns
// keys and refusals in a single list, in the order typed.
std::vector<int> decode(const std::vector<std::string>& input) {
  KeyDecoder decoder;
  std::vector<int> codes;
  const auto take = [&] {
    for (;;) {
      // Refusals are asked for before each pop, and once more when no key is left. This puts a
      // refusal between the keys around it (l, refused, a) and still catches one that comes last.
      for (int n = decoder.takeRefusals(); n > 0; --n) codes.push_back(kRefused);
      if (!decoder.ready()) break;
      codes.push_back(decoder.pop());
    }
  };
  for (const std::string& chunk : input) {
    // The marker is compared with the whole chunk, so a pause has to be an element of its own in
    // the input.
    if (chunk == kPause) decoder.expire();
    else decoder.feed(chunk);
    take();
  }
  // A lone Escape could still be the start of a sequence. Only the delay settles it, so without
  // this call the case would end before its 27 came out.
  decoder.expire();
  take();
  return codes;
}

// Spells the input out for the failure message, since raw escape bytes would act on the terminal
// that prints the test results.
std::string shown(const std::vector<std::string>& input) {
  std::string out;
  for (const std::string& chunk : input) {
    if (chunk == kPause) {
      out += " <pause> ";
      continue;
    }
    for (const char c : chunk) {
      // Where char is signed, C3h would be negative and would print as FFFFFFC3. A space falls
      // below 21h and comes out as \x20, distinct from the spaces around the pause marker.
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x21 && b < 0x7F) {
        out += c;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
      }
    }
  }
  return out;
}

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.input), c.codes) << c.name << ": " << shown(c.input);
  }
}

TEST(TerminalKeys, OrdinaryKeysGiveTheirCp437Code) {
  // Literals such as "\xC3" "a" are split because a hex escape takes every hex digit that follows:
  // unsplit, the letter a would become part of the number.
  expectCases({
      {"letters", {"Marie"}, {77, 97, 114, 105, 101}},
      {"e acute", {"\xC3\xA9"}, {0x82}},
      {"e grave", {"\xC3\xA8"}, {0x8A}},
      {"a grave", {"\xC3\xA0"}, {0x85}},
      {"c cedilla", {"\xC3\xA7"}, {0x87}},
      {"e circumflex", {"\xC3\xAA"}, {0x88}},
      {"capital E acute", {"\xC3\x89"}, {0x90}},
      {"capital C cedilla", {"\xC3\x87"}, {0x80}},
      {"u grave, i diaeresis", {"\xC3\xB9\xC3\xAF"}, {0x97, 0x8B}},
      {"UTF-8 split over two reads", {"\xC3", "\xA9"}, {0x82}},
      {"a e ligature is a CP437 letter", {"\xC3\xA6\xC3\x86"}, {0x91, 0x92}},
      {"broken UTF-8 is dropped, the next byte kept", {"\xC3" "a"}, {97}},
      {"stray continuation byte", {"\xA9" "a"}, {97}},
      {"overlong form", {"\xC0\xA1" "a"}, {97}},
  });
}

// FFh, the work log's end marker, never comes out: the no-break spaces are
// spaces. The o e ligature, which CP437 lacks, is its two letters; any other
// character without a CP437 form is refused with the bell.
TEST(TerminalKeys, CharactersWithoutACp437FormAreSpacesLettersOrRefused) {
  // In the CSI u case the numbers are decimal code points: 339 is U+0153, the o e ligature, and
  // 160 is the no-break space. Two inputs vanish without a refusal: the C1 control, and Alt with a
  // character that has no code.
  expectCases({
      {"no-break space (AltGr+Space)", {"a\xC2\xA0" "b"}, {'a', ' ', 'b'}},
      {"narrow no-break space", {"\xE2\x80\xAF"}, {' '}},
      {"y diaeresis is 98h, not FFh", {"\xC3\xBF"}, {0x98}},
      {"ma s\xC5\x93ur", {"s\xC5\x93ur"}, {'s', 'o', 'e', 'u', 'r'}},
      {"capital OE", {"\xC5\x92"}, {'O', 'E'}},
      {"o e ligature split over two reads", {"\xC5", "\x93"}, {'o', 'e'}},
      {"o e ligature as CSI u", {"\x1B[339u\x1B[160u"}, {'o', 'e', ' '}},
      {"euro sign", {"\xE2\x82\xAC" "a"}, {kRefused, 97}},
      {"emoji", {"\xF0\x9F\x98\x80" "a"}, {kRefused, 97}},
      {"typographic apostrophe", {"l\xE2\x80\x99" "a"}, {'l', kRefused, 'a'}},
      {"a glyph of the control range is not a control key", {"\xE2\x98\xBA" "a"}, {kRefused, 97}},
      {"two refused in a row", {"\xE2\x82\xAC\xE2\x82\xAC"}, {kRefused, kRefused}},
      {"a C1 control is no character", {"\xC2\x85" "a"}, {97}},
      {"Alt with a refused character", {"\x1B\xE2\x82\xAC" "a"}, {97}},
  });
}

TEST(TerminalKeys, ControlKeysArePlainCodes) {
  // Ctrl with a letter is the low five bits of the letter: T is 54h, which gives 14h, or 20. NUL
  // comes out as 0, 3 because a bare 0 would make the reader take the next key for a scan code.
  // Its string is built by length, as a "\0" literal would convert to an empty one.
  expectCases({
      {"Enter", {"\r"}, {13}},
      {"Backspace as DEL", {"\x7F"}, {8}},
      {"Backspace as BS", {"\b"}, {8}},
      {"Tab", {"\t"}, {9}},
      {"Ctrl+T", {"\x14"}, {20}},
      {"Ctrl+B", {"\x02"}, {2}},
      {"Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q", {"\x03\x1A\x13\x11"}, {3, 26, 19, 17}},
      {"Ctrl+@ sends NUL, which must not start an extended key", {std::string(1, '\0')}, {0, 3}},
  });
}

TEST(TerminalKeys, EscapeAloneAndAsAltPrefix) {
  // Alt gives 0 and the scan code of the key's position, so t and T are both 0, 20. A combination
  // without a PC code gives nothing at all, not even the Escape. ESC O and ESC [ also begin longer
  // sequences, so they count as Alt keys only once the delay has passed.
  expectCases({
      {"lone Escape once the delay passed", {"\x1B"}, {27}},
      {"Escape, a pause, then a letter", {"\x1B", kPause, "a"}, {27, 97}},
      {"Escape twice", {"\x1B\x1B"}, {27, 27}},
      {"Escape before a sequence", {"\x1B\x1B[A"}, {27, 0, 72}},
      {"Alt+t", {"\x1Bt"}, {0, 20}},
      {"Alt+T (shifted)", {"\x1BT"}, {0, 20}},
      {"Alt+q, Alt+a, Alt+z, Alt+m", {"\x1Bq\x1B" "a\x1Bz\x1Bm"}, {0, 16, 0, 30, 0, 44, 0, 50}},
      {"Alt+1, Alt+0", {"\x1B" "1\x1B" "0"}, {0, 120, 0, 129}},
      {"Alt+Backspace", {"\x1B\x7F"}, {0, 14}},
      {"Alt+e acute has no PC code", {"\x1B\xC3\xA9" "a"}, {97}},
      {"Alt+Ctrl+a has no PC code", {"\x1B\x01" "a"}, {97}},
      {"ESC O alone is Alt+O", {"\x1BO"}, {0, 24}},
      {"ESC [ alone is Alt+[", {"\x1B["}, {0, 26}},
  });
}

TEST(TerminalKeys, CursorAndEditingKeysInEveryVariant) {
  // The split case has no pause between its chunks, so the decoder must hold the unfinished
  // sequence from one feed to the next.
  expectCases({
      {"Up", {"\x1B[A"}, {0, 72}},
      {"Up, keypad mode", {"\x1BOA"}, {0, 72}},
      {"Down", {"\x1B[B\x1BOB"}, {0, 80, 0, 80}},
      {"Right", {"\x1B[C\x1BOC"}, {0, 77, 0, 77}},
      {"Left", {"\x1B[D\x1BOD"}, {0, 75, 0, 75}},
      {"Home", {"\x1B[1~\x1B[7~\x1B[H\x1BOH"}, {0, 71, 0, 71, 0, 71, 0, 71}},
      {"End", {"\x1B[4~\x1B[8~\x1B[F\x1BOF"}, {0, 79, 0, 79, 0, 79, 0, 79}},
      {"Ins Del PgUp PgDn", {"\x1B[2~\x1B[3~\x1B[5~\x1B[6~"}, {0, 82, 0, 83, 0, 73, 0, 81}},
      {"with a modifier, the plain key", {"\x1B[1;5A\x1B[3;2~"}, {0, 72, 0, 83}},
      {"split over two reads", {"\x1B[", "A"}, {0, 72}},
      {"keypad Enter and digits", {"\x1BOM\x1BOq"}, {13, '1'}},
  });
}

TEST(TerminalKeys, FunctionKeysInEveryVariant) {
  // The tilde numbers have gaps: F5 is 15 but F6 is 17. The scan codes jump too, from 68 for F10
  // to 133 for F11.
  expectCases({
      {"F1 to F4", {"\x1BOP\x1BOQ\x1BOR\x1BOS"}, {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F5 to F10", {"\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~"},
       {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"F1 to F5, rxvt", {"\x1B[11~\x1B[15~"}, {0, 59, 0, 63}},
      {"F1 and F5, Linux console", {"\x1B[[A\x1B[[E"}, {0, 59, 0, 63}},
      {"F1 with a modifier", {"\x1B[1;2P"}, {0, 59}},
      {"F11 F12", {"\x1B[23~\x1B[24~"}, {0, 133, 0, 134}},
  });
}

TEST(TerminalKeys, ProgressiveKeyboardForms) {
  // The modifier field is 1 plus a bit mask in which Alt is 2 and Ctrl is 4, so 3 means Alt and 5
  // means Ctrl. CSI u puts the character first (116;5), modifyOtherKeys puts it last (27;5;116).
  expectCases({
      {"CSI u Alt+a", {"\x1B[97;3u"}, {0, 30}},
      {"CSI u Ctrl+t", {"\x1B[116;5u"}, {20}},
      {"CSI u e acute", {"\x1B[233u"}, {0x82}},
      {"CSI u Escape", {"\x1B[27u"}, {27}},
      {"modifyOtherKeys Ctrl+t", {"\x1B[27;5;116~"}, {20}},
  });
}

TEST(TerminalKeys, SequencesWithoutAKeyNeverLeak) {
  // The plain a after a sequence shows both errors: extra codes before it mean a leak, and its
  // absence means that too much was swallowed. The X10 report has three raw bytes after the M,
  // here a space and two exclamation marks, which would otherwise pass for typed text.
  expectCases({
      {"SGR mouse report", {"\x1B[<0;10;5M" "a"}, {97}},
      {"X10 mouse report with raw bytes", {"\x1B[M !!" "a"}, {97}},
      {"focus in and out", {"\x1B[I\x1B[O" "a"}, {97}},
      {"answer to a device query", {"\x1B[?62;22c" "a"}, {97}},
      {"bracketed paste markers", {"\x1B[200~\x1B[201~"}, {}},
      {"unknown tilde key", {"\x1B[99~" "a"}, {97}},
      {"unknown SS3 key", {"\x1BOz" "a"}, {97}},
      {"overlong junk sequence", {"\x1B[" + std::string(100, '1') + "~" "a"}, {97}},
      {"a control byte cuts a sequence and counts", {"\x1B[1\r"}, {13}},
      {"a broken sequence then a whole one", {"\x1B[1\x1B[A"}, {0, 72}},
      {"an unfinished sequence is dropped when the delay passes", {"\x1B[1;5", kPause, "a"}, {97}},
  });
}

TEST(TerminalKeys, DropAllLosesEverythingTypedSoFar) {
  KeyDecoder decoder;
  decoder.feed("ab\x1B[A");
  decoder.dropAll();
  EXPECT_FALSE(decoder.ready());

  // A sequence cut by the flush: its tail is not turned into keys.
  decoder.feed("\x1B[");
  // The decoder has to remember that it was inside a sequence; otherwise the A that follows would
  // be read as a typed letter.
  decoder.dropAll();
  decoder.feed("A");
  EXPECT_FALSE(decoder.ready());
  decoder.feed("\xC3");
  decoder.dropAll();
  decoder.feed("\xA9");
  decoder.feed("\x1B");
  decoder.dropAll();
  // The dropped Escape must not come out as 27 when its delay passes.
  decoder.expire();
  EXPECT_FALSE(decoder.ready());

  // What comes after the flush is read as usual.
  decoder.feed("c\x1B[B");
  std::vector<int> codes;
  while (decoder.ready()) codes.push_back(decoder.pop());
  EXPECT_EQ(codes, (std::vector<int>{99, 0, 80}));

  // A refused character is dropped with the rest.
  decoder.feed("\xE2\x82\xAC");
  decoder.dropAll();
  EXPECT_EQ(decoder.takeRefusals(), 0);

  // An extended key whose 0 was taken keeps its scan code.
  decoder.feed("\x1B[Ax");
  EXPECT_EQ(decoder.pop(), 0);
  decoder.dropAll();
  ASSERT_TRUE(decoder.ready());
  EXPECT_EQ(decoder.pop(), 72);
  EXPECT_FALSE(decoder.ready());
  decoder.feed("\x1B[A");
  EXPECT_EQ(decoder.pop(), 0);
  EXPECT_EQ(decoder.pop(), 72);
  decoder.dropAll();  // the key was taken whole: nothing is kept
  EXPECT_FALSE(decoder.ready());
}

}  // namespace
}  // namespace exo
