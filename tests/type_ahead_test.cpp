// The keyboard's type-ahead, as the terminal platform's decoder fills it:
// 15 keys wait, the sixteenth is refused (the platform rings the bell), an
// extended key is one key, and a flush keeps an extended key whole.
#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/type_ahead.h"

namespace exo {
namespace {

std::vector<int> drain(KeyDecoder& decoder) {
  std::vector<int> codes;
  while (decoder.ready()) codes.push_back(decoder.pop());
  return codes;
}

TEST(TypeAhead, HoldsFifteenKeysAndRefusesTheSixteenth) {
  TypeAhead keys;
  for (int i = 0; i < 14; ++i) EXPECT_TRUE(keys.key(static_cast<uint8_t>('a' + i)));
  EXPECT_TRUE(keys.extendedKey(77));  // an extended key takes one place
  EXPECT_FALSE(keys.key('z'));
  EXPECT_FALSE(keys.extendedKey(72));
  EXPECT_FALSE(keys.refusal());
  EXPECT_EQ(keys.size(), TypeAhead::kCapacity);
  EXPECT_EQ(keys.pop(), 'a');
  EXPECT_TRUE(keys.key('z'));  // read one, one more fits
}

TEST(TypeAhead, AFlushKeepsTheScanCodeOfAnExtendedKeyHalfRead) {
  TypeAhead keys;
  keys.extendedKey(80);
  keys.key('x');
  EXPECT_EQ(keys.pop(), 0);
  keys.clear();
  ASSERT_TRUE(keys.ready());
  EXPECT_EQ(keys.pop(), 80);
  EXPECT_FALSE(keys.ready());
  // A refusal stands before the next key until it is taken.
  keys.refusal();
  keys.key('y');
  EXPECT_FALSE(keys.ready());
  EXPECT_EQ(keys.takeRefusals(), 1);
  EXPECT_EQ(keys.pop(), 'y');
}

// A right arrow held down while the program plays the tone of each move:
// twenty arrive, fifteen wait, five ring the bell.
TEST(TypeAhead, KeysHeldDownBeyondTheTypeAheadAreCountedForTheBell) {
  KeyDecoder decoder;
  for (int i = 0; i < 20; ++i) decoder.feed("\x1B[C");
  EXPECT_EQ(decoder.takeOverflows(), 5);
  EXPECT_EQ(decoder.takeOverflows(), 0);
  const std::vector<int> codes = drain(decoder);
  ASSERT_EQ(codes.size(), 30u);
  for (std::size_t i = 0; i < codes.size(); i += 2) {
    EXPECT_EQ(codes[i], 0);
    EXPECT_EQ(codes[i + 1], 77);
  }
  // Once read, there is room again; oe, two letters, takes two places or
  // none, and is one key for the bell.
  decoder.feed(std::string(14, 'a') + "\xC5\x93");
  EXPECT_EQ(decoder.takeOverflows(), 1);
  EXPECT_EQ(drain(decoder), std::vector<int>(14, 'a'));
  decoder.feed("\xC5\x93");
  EXPECT_EQ(decoder.pop(), 'o');
  EXPECT_EQ(decoder.partsLeft(), 1);
  EXPECT_EQ(decoder.pop(), 'e');
  EXPECT_EQ(decoder.partsLeft(), 0);
}

TEST(TerminalKeyStrings, TheEntrysStringsAreReadBeforeTheBuiltInTable) {
  KeyDecoder decoder;
  decoder.setKeyStrings({{"\x1B[4h", 82},   // st's Insert outside the keypad mode
                         {"\x1B[P", 83},    // and its Delete (the table has it as F1)
                         {"\x1B" "A", 72},  // a VT52's up arrow (the table: Alt+A)
                         {"\x08", 75}});    // not an escape sequence: Backspace stays Backspace
  decoder.feed("\x1B[4h\x1B[P\x1B" "A\x08\x1B[4~\x1B[2~\x1BOP");
  EXPECT_EQ(drain(decoder), (std::vector<int>{0, 82, 0, 83, 0, 72, 8, 0, 79, 0, 82, 0, 59}));
  // A sequence that begins like one of them and is another is read whole.
  decoder.feed("\x1B[4;5H\x1B[41~z");
  EXPECT_EQ(drain(decoder), (std::vector<int>{0, 71, 122}));
}

TEST(TerminalKeyStrings, TheCursorColourAnswerIsKeptAndNeverTyped) {
  KeyDecoder decoder;
  decoder.feed("a\x1B]12;rgb:cccc/cccc/cccc\x07" "b");
  EXPECT_EQ(drain(decoder), (std::vector<int>{'a', 'b'}));
  ASSERT_TRUE(decoder.cursorColour());
  EXPECT_EQ(*decoder.cursorColour(), "rgb:cccc/cccc/cccc");
  // Ended by ST, in two reads; another colour's answer is swallowed too.
  decoder.feed("\x1B]12;rgb:ffff/ff");
  decoder.feed("ff/ffff\x1B\\\x1B]11;rgb:0000/0000/0000\x1B\\c");
  EXPECT_EQ(drain(decoder), (std::vector<int>{'c'}));
  EXPECT_EQ(*decoder.cursorColour(), "rgb:ffff/ffff/ffff");
  // Escape and ] alone, typed: Alt+].
  decoder.feed("\x1B]");
  decoder.expire();
  EXPECT_EQ(drain(decoder), (std::vector<int>{0, 27}));
}

}  // namespace
}  // namespace exo
