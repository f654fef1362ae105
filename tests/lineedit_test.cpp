// The line editor and its prompts: keys typed in, the text, the cells and the
// bells out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/keys.h"
#include "tests/support.h"

namespace exo {
namespace {

using test::TestProgram;

// A scripted key: a code, or an extended key given as 256 + its scan code.
constexpr int ext(uint8_t scan) { return 256 + scan; }
// The offset keeps extended keys apart from characters with the same number: End's scan code
// equals the code of 'O', so a bare scan code in a key list would be typed as a letter.
constexpr int kHome = ext(key::kHome), kEnd = ext(key::kEnd), kLeft = ext(key::kLeft), kRight = ext(key::kRight),
              kUp = ext(key::kUp), kDown = ext(key::kDown), kPgUp = ext(key::kPgUp), kPgDn = ext(key::kPgDn),
              kIns = ext(key::kIns), kDel = ext(key::kDel), kF1 = ext(key::kF1);

// Appends to the platform's script in order, so calls can be mixed with type(), key() and check().
// A value from 256 up loses its offset and goes in as one extended key; a lower one goes in as a
// plain code.
void feed(HeadlessPlatform& platform, const std::vector<int>& keys) {
  for (const int k : keys) {
    if (k >= 256) {
      platform.extended(static_cast<uint8_t>(k - 256));
    } else {
      platform.key(static_cast<uint8_t>(k));
    }
  }
}

// The field's first cell in the tests that call edit(). Mind the argument order: setCursor and
// putString take the column first, while text, ch and attr take the row first.
constexpr int kColumn = 10, kRow = 5;

// The editor works from the current cursor position, so the cursor must be placed before the call.
// The result is 0 when the input ends normally and 1 when an abort key ended it.
int edit(TestProgram& t, std::string& buffer, int maxLength, int fieldWidth) {
  t.program.screen.setCursor(kColumn, kRow);
  return lineEdit(t.program, buffer, false, maxLength, fieldWidth);
}

TEST(LineEdit, FirstNameStartsWithACapitalAndHomeThenALetterOverwritesIt) {
  TestProgram t;
  // Queued ahead of the letters, so it looks at the prompt while nothing has been typed yet.
  t.platform.check([&] {
    EXPECT_EQ(t.platform.cursorColumn(), 44);
    EXPECT_EQ(t.platform.cursorRow(), 13);
    EXPECT_EQ(t.platform.cursorShape(), CursorShape::Normal);
  });
  t.platform.type("marie");
  // Home returns to index 0, where 'j' replaces the 'M' and becomes a capital in its turn, giving
  // "Jarie". The earlier content "old" must not survive.
  feed(t.platform, {kHome, 'j', key::kEnter});
  std::string name = "old";
  askFirstName(t.program, name);
  EXPECT_EQ(name, "Jarie");
  EXPECT_EQ(t.platform.text(13, 44, 6), "Jarie ");
  EXPECT_EQ(t.platform.cursorShape(), CursorShape::Hidden);
  EXPECT_EQ(t.platform.bells(), 0);
}

TEST(LineEdit, EditingKeysOnOneLine) {
  struct Case {
    const char* what;
    int maxLength, fieldWidth;
    std::string typed;
    std::vector<int> keys;
    std::string expected;
    int bells;
  };
  // The row with the 16-letter field expects a capital first letter; the 8-letter rows keep it as
  // typed. In the row with 7 bells, Home is the one accepted key: Right at the end, Left at the
  // start, Up, Down, F1, Tab and Ctrl+B each ring.
  const Case cases[] = {
      {"overwrite in the middle keeps the length", 8, 9, "abcd", {kLeft, kLeft, 'x'}, "abxd", 0},
      {"typing at the end lengthens", 8, 9, "abcd", {kHome, kEnd, 'e'}, "abcde", 0},
      {"insert moves the rest right", 8, 9, "abc", {kHome, kIns, 'x'}, "xabc", 0},
      {"Ins twice is overwrite again", 8, 9, "abc", {kHome, kIns, kIns, 'x'}, "xbc", 0},
      {"insert into a full first name rings", 16, 17, "abcdefghijklmnop", {kHome, kIns, 'z'}, "Abcdefghijklmnop", 1},
      {"a letter past the maximum rings", 8, 9, "abcdefghi", {}, "abcdefgh", 1},
      {"Backspace at the start rings, then deletes like Del", 8, 9, "abc", {kHome, key::kBackspace}, "bc", 1},
      {"Backspace at the end deletes the last letter", 8, 9, "abc", {key::kBackspace}, "ab", 0},
      {"Del at the end does nothing, silently", 8, 9, "abc", {kDel}, "abc", 0},
      {"Del in the middle", 8, 9, "abc", {kHome, kRight, kDel}, "ac", 0},
      {"PgUp is Home and PgDn is End on one line", 8, 9, "abc", {kPgUp, 'x', kPgDn, 'y'}, "xbcy", 0},
      {"refused moves, keys and control codes ring", 8, 9, "ab",
       {kRight, kHome, kLeft, kUp, kDown, kF1, key::kTab, key::kCtrlB}, "ab", 7},
      {"letters above 127 are typed", 8, 9, "caf\x82", {}, "caf\x82", 0},
  };
  for (const Case& c : cases) {
    TestProgram t;
    t.platform.type(c.typed);
    feed(t.platform, c.keys);
    t.platform.key(key::kEnter);
    std::string buffer;
    EXPECT_EQ(edit(t, buffer, c.maxLength, c.fieldWidth), 0) << c.what;
    EXPECT_EQ(buffer, c.expected) << c.what;
    // Compares 17 cells, padded with blanks, so a letter left on the screen after a deletion fails
    // the test even when the buffer is right. No expected text exceeds 16 letters, so the padding
    // length stays positive.
    EXPECT_EQ(t.platform.text(kRow, kColumn, 17), c.expected + std::string(17 - c.expected.size(), ' ')) << c.what;
    EXPECT_EQ(t.platform.bells(), c.bells) << c.what;
  }
}

// With rows of 60 cells, the 70 letters fill indexes 0 to 59 on the first row and 60 to 69 on the
// second. Index 70, just after the last letter, is also a valid cursor place.
TEST(LineEdit, SentenceFieldOfTwoRows) {
  std::string sentence;
  for (int i = 0; i < 70; ++i) sentence += static_cast<char>('a' + i % 26);
  struct Case {
    std::vector<int> keys;
    int index;  // where the next letter goes
    int bells;
  };
  // Up and Down move by 60, PgUp and PgDn go to the ends of the current row. From Home, Down
  // reaches 60; a second Down would need 120, past the text, so it rings and stays. From End at
  // 70, Up reaches 10 and another Up rings.
  const Case cases[] = {
      {{kHome, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kDown}, 70, 0},
      {{kHome, kDown, kDown}, 60, 1},
      {{kHome, kPgDn}, 59, 0},
      {{kHome, kDown, kPgDn}, 70, 0},
      {{kEnd, kUp}, 10, 0},
      {{kEnd, kUp, kUp}, 10, 1},
      {{kEnd, kPgUp}, 60, 0},
  };
  for (const Case& c : cases) {
    TestProgram t;
    t.platform.type(sentence);
    feed(t.platform, c.keys);
    // The 'X' marks where the cursor ended up, both in the buffer and on the screen.
    feed(t.platform, {'X', key::kEnter});
    std::string buffer;
    edit(t, buffer, 120, 60);
    std::string expected = sentence;
    // At the end of the text the letter is appended; elsewhere overwrite mode replaces one and the
    // length stays 70.
    if (c.index == 70) expected += 'X';
    else expected[static_cast<std::size_t>(c.index)] = 'X';
    EXPECT_EQ(buffer, expected) << "to index " << c.index;
    // Index 70 lands on row 5 + 1 = 6, column 10 + 10 = 20.
    EXPECT_EQ(t.ch(kRow + c.index / 60, kColumn + c.index % 60), 'X') << "to index " << c.index;
    EXPECT_EQ(t.platform.bells(), c.bells) << "to index " << c.index;
  }
  {
    // Down from index 20 of the 70 letters would leave the text.
    TestProgram t;
    t.platform.type(sentence);
    feed(t.platform, {kHome});
    for (int i = 0; i < 20; ++i) feed(t.platform, {kRight});
    feed(t.platform, {kDown, key::kEnter});
    std::string buffer;
    edit(t, buffer, 120, 60);
    EXPECT_EQ(t.platform.bells(), 1);
  }
  {
    // Inserting at the start moves every letter one cell on, across the rows.
    TestProgram t;
    t.platform.type(sentence);
    feed(t.platform, {kHome, kIns, 'X', key::kEnter});
    std::string buffer;
    edit(t, buffer, 120, 60);
    EXPECT_EQ(buffer, "X" + sentence);
    // The first row now holds X and letters 0 to 59 less the last: letter 59 is pushed to the
    // start of the second row, which shows 11 letters instead of 10.
    EXPECT_EQ(t.platform.text(kRow, kColumn, 60), "X" + sentence.substr(0, 59));
    EXPECT_EQ(t.platform.text(kRow + 1, kColumn, 11), sentence.substr(59));
  }
}

// The full stop gives the same result as Enter, and "cd" stays unread in the keyboard script,
// hence two keys left.
TEST(LineEdit, FullStopEndsTheInputAndIsNotStored) {
  TestProgram t;
  t.platform.type("ab.cd");
  std::string buffer;
  EXPECT_EQ(edit(t, buffer, 120, 60), 0);
  EXPECT_EQ(buffer, "ab");
  EXPECT_EQ(t.platform.keysLeft(), 2u);
}

// An abort key alone does not return: the editor waits for one more key, so a script without that
// key would leave it waiting. The 'c' is neither stored nor drawn, and Enter after the abort key
// still gives 1.
TEST(LineEdit, AbortKeyTakesEffectAtTheNextKeyWhichIsSwallowed) {
  const std::vector<int> cases[] = {
      {key::kAbort, key::kEnter},
      {key::kAbort, 'c'},
      {key::kAbort, kDown},  // an extended key is swallowed whole
      {ext(key::kAltT), key::kEnter},
  };
  for (const auto& keys : cases) {
    TestProgram t;
    t.platform.type("ab");
    feed(t.platform, keys);
    std::string buffer;
    EXPECT_EQ(edit(t, buffer, 16, 17), 1);
    EXPECT_EQ(buffer, "Ab");  // the buffer gets the text also after the abort key
    EXPECT_EQ(t.platform.text(kRow, kColumn, 3), "Ab ");
    EXPECT_EQ(t.platform.keysLeft(), 0u);
  }
}

// In exo-objet the same key is refused with a bell, as the table of editing keys expects; here it
// must abort silently.
TEST(LineEdit, CtrlBIsASecondAbortKeyInTheOtherPrograms) {
  TestProgram t(test::makeOtherCoreEngine<>);
  t.platform.type("ab");
  feed(t.platform, {key::kCtrlB, 'x'});
  std::string buffer;
  EXPECT_EQ(edit(t, buffer, 8, 9), 1);
  EXPECT_EQ(buffer, "ab");
  EXPECT_EQ(t.platform.bells(), 0);
}

TEST(LineEdit, AbortKeyAtTheFirstNamePromptAsksForTheNameAgain) {
  struct Case {
    EngineFactory engine;
    uint8_t abortKey;
  };
  const Case cases[] = {{objet::makeEngine, key::kAbort},
                        {test::makeOtherCoreEngine<>, key::kAbort},
                        {test::makeOtherCoreEngine<>, key::kCtrlB}};
  for (const Case& c : cases) {
    TestProgram t(c.engine);
    t.platform.type("ma");
    feed(t.platform, {c.abortKey, key::kEnter});
    // Runs once the Enter after the abort key has been swallowed and the prompt is up for the
    // second time, so "ma" must be gone from the field.
    t.platform.check([&] {
      EXPECT_EQ(t.platform.text(13, 10, 31), " Veuillez écrire votre prénom :"_cp);
      EXPECT_EQ(t.platform.text(13, 44, 2), "  ");  // drawn afresh, empty
      EXPECT_EQ(t.platform.cursorColumn(), 44);
    });
    t.platform.type("paul");
    t.platform.key(key::kEnter);
    std::string name;
    askFirstName(t.program, name);
    EXPECT_EQ(name, "Paul") << t.program.engine().programName() << " abort key " << int(c.abortKey);
    EXPECT_EQ(t.platform.keysLeft(), 0u);
  }
}

TEST(LineEdit, ExtensionFieldIsBlankedBeforeItsFirstLetter) {
  TestProgram t;
  // The old extension is drawn in another attribute than the field's, so the check after 'd' shows
  // that all three cells were redrawn, not just the one typed in.
  t.program.screen.putString(kColumn, kRow, "EXO", 0x70);
  t.platform.key('d');
  t.platform.check([&] {
    EXPECT_EQ(t.platform.text(kRow, kColumn, 3), "d  ");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.attr(kRow, kColumn + c), 0x1F);  // scheme 14's boxAttr
    EXPECT_EQ(t.platform.cursorColumn(), kColumn + 1);
  });
  t.platform.type("o");
  t.platform.key(key::kEnter);
  std::string extension;
  EXPECT_EQ(edit(t, extension, 3, 4), 0);
  EXPECT_EQ(extension, "do");
  EXPECT_EQ(t.platform.text(kRow, kColumn, 3), "do ");
}

TEST(Prompts, ReadDigitTakesOnlyADigitOfItsRange) {
  struct Case {
    std::vector<int> keys;
    int result;
    uint8_t shown;
  };
  // Results are character codes, not numbers. Abort and a typed '0' both give '0'; the screen
  // tells them apart, because abort leaves the cell alone. Scan code 49 is also the code of '1':
  // read as two bytes, that key would have answered the prompt.
  const Case cases[] = {
      {{'5', 'a', '3'}, '3', '3'},
      {{key::kAbort}, '0', '?'},           // nothing shown
      {{ext(key::kAltT)}, '0', '?'},       // the extended abort key
      {{ext(49), '2'}, '2', '2'},          // an extended key is one key, not the digit of its scan code
      {{'0'}, '0', '0'},
  };
  for (const Case& c : cases) {
    TestProgram t;
    // Planted on the cell where the digit will appear, to reveal a prompt that draws nothing.
    t.program.screen.putString(41, 8, "?", 0x07);
    feed(t.platform, c.keys);
    EXPECT_EQ(askExerciseNumber(t.program), c.result) << c.keys.size() << " keys";
    EXPECT_EQ(t.ch(8, 41), c.shown);
    EXPECT_EQ(t.platform.cursorShape(), CursorShape::Hidden);
    EXPECT_EQ(t.platform.keysLeft(), 0u);
  }
  TestProgram t;
  t.platform.key('4');
  EXPECT_EQ(askSentenceNumber(t.program), '4');
  EXPECT_EQ(t.ch(10, 37), '4');
}

TEST(Prompts, YesNoTakesOAndNInEitherCase) {
  struct Case {
    std::vector<int> keys;
    int result;
    uint8_t shown;
  };
  // The abort key does not end this prompt; it is passed over like 'x'. The answer is shown as a
  // capital whichever case was typed.
  const Case cases[] = {
      {{'x', key::kAbort, 'o'}, 1, 'O'},
      {{'N'}, 0, 'N'},
      {{kEnd, 'n'}, 0, 'N'},  // End's scan code is the code of O: the key is ignored whole
  };
  for (const Case& c : cases) {
    TestProgram t;
    feed(t.platform, c.keys);
    EXPECT_EQ(askYesNo(t.program, 58, 4), c.result);
    EXPECT_EQ(t.ch(4, 58), c.shown);
    EXPECT_EQ(t.platform.keysLeft(), 0u);
  }
}

TEST(Prompts, AskWordAsksAgainUntilOneWordIsTyped) {
  TestProgram t;
  t.platform.key(key::kEnter);
  t.platform.type("a b");
  t.platform.key(key::kEnter);
  // Reached after two refusals, the empty input and the two words "a b"; the prompt must be drawn
  // again with the cursor at the start of its field.
  t.platform.check([&] {
    EXPECT_EQ(t.platform.text(4, 21, 13), "Mot corrigé :"_cp);
    EXPECT_EQ(t.platform.cursorColumn(), 38);
    EXPECT_EQ(t.platform.cursorRow(), 4);
  });
  t.platform.type("mot");
  t.platform.key(key::kEnter);
  std::string word;
  EXPECT_EQ(askWord(t.program, word), 0);
  EXPECT_EQ(word, "mot");
  EXPECT_EQ(t.platform.cursorShape(), CursorShape::Hidden);

  // Aborting does not excuse an empty word: the first abort and its swallowed Enter only bring the
  // prompt back. With "vu" typed, the second abort returns the abort key's code, not lineEdit's 1,
  // and the word is still stored.
  feed(t.platform, {key::kAbort, key::kEnter});  // empty: asked again
  t.platform.type("vu");
  feed(t.platform, {key::kAbort, key::kEnter});
  EXPECT_EQ(askWord(t.program, word), key::kAbort);
  EXPECT_EQ(word, "vu");
}

}  // namespace
}  // namespace exo
