// The sentence model: gaps, their screen places, the line wrap, the group's
// parts, and the sentence with a group taken out and a pronoun put in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp437.h"
#include "engines/common/sentence.h"
#include "engines/objet/pronoun.h"
#include "engines/objet/records.h"

namespace exo::common {
namespace {

// exo-objet's pronoun, built on the split around a gap.
using objet::Correction;
using objet::correctionOf;
using objet::pronominalise;
using objet::pronounText;

// Both sentences are in display form: a space at the head, one between words and one before the
// full stop. Gap k is the space before word k, counted from 0, so here gap 0 precedes "maman", gap
// 3 "la", gap 5 "à" and gap 8 the full stop. In CP437 an accented letter is one byte, so byte
// positions are also character positions on the screen.
constexpr std::string_view kMaman = " maman a donné la poupée à ma soeur ."_cp;
const std::string kDort = " il dort .";

// Keeps the first gapCount entries, since the table has a fixed size and the rest holds no gap.
// Stored positions count from 1: the spaces of " il dort ." are at indexes 0, 3 and 8 and come out
// as 1, 4 and 9.
std::vector<int> positions(const GapTable& gaps) {
  return std::vector<int>(gaps.gapPos.begin(), gaps.gapPos.begin() + gaps.gapCount);
}

// " w w w ... ." with n words of the given length.
std::string displayForm(int words, int length) {
  // The length is words * (length + 1) + 2: 14 words of 4 letters make 72 characters. Each word
  // repeats its own letter (word 11 is "llll"), so an expected text shows which word was taken.
  std::string t = " ";
  for (int k = 0; k < words; ++k) t += std::string(static_cast<std::size_t>(length), 'a' + k % 26) + " ";
  return t + ".";
}

TEST(Gaps, OneGapPerSpace) {
  EXPECT_EQ(positions(findGaps(kDort)), (std::vector<int>{1, 4, 9}));
  EXPECT_EQ(findGaps(kMaman).gapCount, 9);
  EXPECT_EQ(findGaps("").gapCount, 0);
  EXPECT_EQ(findGaps("abc").gapCount, 0);
  EXPECT_EQ(findGaps(" " + std::string(120, ' ') + " .").gapCount, 122);  // a text of 120 spaces
  EXPECT_EQ(findGaps(" a\tb\xFF" "c .").gapCount, 2);                     // only code 32 is a space
  // In a text of nothing but spaces gap k stands at position k + 1, so the last entry equals the
  // number of gaps kept: 255, the largest position a byte can hold. Further spaces are dropped
  // rather than wrapped round to small positions.
  const GapTable many = findGaps(std::string(400, ' '));                    // positions are bytes
  EXPECT_EQ(many.gapCount, kMaxGaps);
  EXPECT_EQ(many.gapPos[kMaxGaps - 1], 255);
}

TEST(Layout, ASeventyCharacterDisplayFormFitsOnOneLine) {
  // The spaces are at 0, 31 and 68, so the gaps stand at screen columns 5, 36 and 73: the text
  // starts at column 5.
  const std::string t = " " + std::string(30, 'a') + " " + std::string(36, 'b') + " .";
  ASSERT_EQ(t.size(), 70u);
  for (const int firstRow : {10, 11}) {
    const GapLayout layout = layoutGaps(t, firstRow);
    ASSERT_EQ(layout.gaps.gapCount, 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(layout.gapRow[k], firstRow);
      EXPECT_EQ(layout.gapColumn[k], 5 + layout.gaps.space(k));
    }
  }
  EXPECT_EQ(wrapLines(t), std::vector<std::string>{t});
}

TEST(Layout, ALongSentenceBreaksAtTheLastSpaceBeforeColumn70) {
  const std::string t = displayForm(14, 4);  // spaces at 0, 5, ..., 70 and the full stop at 71
  ASSERT_EQ(t.size(), 72u);
  // The space at 70 would also end a line of 70 characters, but it would leave just " ." for the
  // next one. The break goes back to 65, and the last word goes down with the full stop.
  EXPECT_EQ(lineBreak(t), 65);
  const GapLayout layout = layoutGaps(t, 10);
  ASSERT_EQ(layout.gaps.gapCount, 15);
  for (int k = 0; k <= 12; ++k) {
    EXPECT_EQ(layout.gapRow[k], 10) << k;
    EXPECT_EQ(layout.gapColumn[k], 5 + 5 * k) << k;
  }
  // Text rows are three apart, so the second line is at firstRow + 3. Columns there count from the
  // break: the space at 70 gives 5 + (70 - 65) = 10.
  EXPECT_EQ(layout.gapRow[13], 13);  // the break space starts the second line
  EXPECT_EQ(layout.gapColumn[13], 5);
  EXPECT_EQ(layout.gapRow[14], 13);
  EXPECT_EQ(layout.gapColumn[14], 10);
  EXPECT_EQ(wrapLines(t), (std::vector<std::string>{t.substr(0, 65), t.substr(65)}));
}

TEST(Layout, TwoSpacesAtTheBreakBothStandAtColumn5) {
  std::string t = " " + std::string(67, 'a') + "  " + std::string(10, 'b') + " .";
  ASSERT_EQ(t[68], ' ');
  ASSERT_EQ(t[69], ' ');
  const GapLayout layout = layoutGaps(t, 11);
  // The break is the second of the two spaces, at 69. The one at 68 lies before it, yet is placed
  // with it at the start of the second line instead of at the end of the first. The last space, at
  // 80, gives column 5 + (80 - 69) = 16.
  EXPECT_EQ(layout.lineBreak, 69);
  ASSERT_EQ(layout.gaps.gapCount, 4);
  EXPECT_EQ(layout.gapRow[0], 11);
  EXPECT_EQ((std::vector<int>{layout.gapRow[1], layout.gapColumn[1]}), (std::vector<int>{14, 5}));
  EXPECT_EQ((std::vector<int>{layout.gapRow[2], layout.gapColumn[2]}), (std::vector<int>{14, 5}));
  EXPECT_EQ((std::vector<int>{layout.gapRow[3], layout.gapColumn[3]}), (std::vector<int>{14, 16}));
}

TEST(Layout, WrapNeverCarriesTheFullStopAlone) {
  // The full stop at index 70: the line takes it (71 characters).
  const std::string t = " " + std::string(30, 'a') + " " + std::string(37, 'b') + " .";
  ASSERT_EQ(t.size(), 71u);
  EXPECT_EQ(wrapLines(t), std::vector<std::string>{t});
  EXPECT_EQ(layoutGaps(t, 10).gapRow[2], 10);
  // A word longer than a line is cut; an empty text has no line.
  const std::string word = " " + std::string(150, 'x') + " .";
  const std::vector<std::string> lines = wrapLines(word);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 70u);
  EXPECT_EQ(lines[0] + lines[1] + lines[2], word);
  EXPECT_TRUE(wrapLines("").empty());
}

TEST(Layout, EveryPieceOfTheSecondLineStartsWithItsSpace) {
  const std::string t = displayForm(30, 6);  // 212 characters: four lines
  const std::vector<std::string> lines = wrapLines(t);
  std::string joined;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_LE(lines[k].size(), 70u);
    EXPECT_EQ(lines[k][0], ' ');
    // The pieces are joined without a separator: the break space stays at the head of the line it
    // starts, so the sentence comes back exactly.
    joined += lines[k];
  }
  EXPECT_EQ(joined, t);
}

TEST(Groups, SplitByLineAndText) {
  struct Case {
    std::string_view t;
    Selection group;
    std::string first, second, text;
  };
  constexpr std::string_view kPoupee = "la poupée"_cp;
  const std::string two = displayForm(14, 4);  // break at 65: gap 13 starts the second line
  // A group runs from the word after its start gap to the space before its end gap, without either
  // space: {3, 5} in the long sentence is "la poupée". For the group {12, 14} the break at 65
  // falls inside, so " nnnn" keeps the space between the words; {13, 14} begins at the break and
  // drops it as its own start gap.
  const Case cases[] = {
      {kDort, {0, 2}, "il dort", "", "il dort"},
      {kDort, {1, 2}, "dort", "", "dort"},
      {kMaman, {3, 5}, std::string(kPoupee), "", std::string(kPoupee)},
      {two, {11, 13}, "llll mmmm", "", "llll mmmm"},
      {two, {13, 14}, "", "nnnn", "nnnn"},
      {two, {12, 14}, "mmmm", " nnnn", "mmmm nnnn"},  // the second part starts with the break space
      {two, {0, 14}, two.substr(1, 64), two.substr(65, 5), two.substr(1, 69)},
      {kDort, {2, 1}, "", "", ""},  // empty or out-of-range groups take nothing
      {kDort, {1, 1}, "", "", ""},
      {kDort, {0, 3}, "", "", ""},
      {kDort, {200, 255}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.t) + " (" + std::to_string(c.group.start) + ", " + std::to_string(c.group.end) + ")");
    const GapTable gaps = findGaps(c.t);
    const LineParts parts = splitGroupByLine(c.t, gaps, c.group);
    EXPECT_EQ(parts.firstLine, c.first);
    EXPECT_EQ(parts.secondLine, c.second);
    EXPECT_EQ(groupText(c.t, gaps, c.group), c.text);
  }
}

TEST(Sentences, ReplaceWord) {
  const GapTable gaps = findGaps(kMaman);
  EXPECT_EQ(replaceWord(kMaman, gaps, 2, "donnée"_cp), " maman a donnée la poupée à ma soeur ."_cp);
  EXPECT_EQ(replaceWord(kMaman, gaps, 0, "papa"), " papa a donné la poupée à ma soeur ."_cp);
  // The last gap's word is the full stop, so it can be replaced too. Gaps 9 and -1 do not exist
  // and leave the sentence as it was.
  EXPECT_EQ(replaceWord(kMaman, gaps, 8, "!"), " maman a donné la poupée à ma soeur !"_cp);
  EXPECT_EQ(replaceWord(kMaman, gaps, 9, "x"), kMaman);
  EXPECT_EQ(replaceWord(kMaman, gaps, -1, "x"), kMaman);
  EXPECT_EQ(replaceWord(" a  b .", findGaps(" a  b ."), 1, "x"), " a x b .");  // an empty word gets one
}

// The split around a gap with the group and one of its spaces taken out: the
// piece that pronominalise, moveComplement, pronominaliseSubject and
// frameSubject all build on.
TEST(Sentences, SplitAroundAGap) {
  const std::string chat = " le chat lape son lait sous la table .";
  const std::string sous = " le chat sous la table lape son lait .";
  const std::string filles = " les petites filles jouent au ballon .";
  struct Case {
    std::string_view t;
    Selection group;
    int p;
    std::string before, after;
  };
  // The group goes with one of its two spaces, so that the words around it stay one space apart.
  // The gap p is numbered in the whole sentence, before the removal. When p is a gap, the first
  // part ends with a space, so a word followed by a space can be put between the parts. When p is
  // not a gap, the whole text is in the first part and nothing is taken out.
  const Case cases[] = {
      {chat, {5, 8}, 0, " ", "le chat lape son lait ."},
      {chat, {5, 8}, 2, " le chat ", "lape son lait ."},
      {chat, {5, 8}, 5, " le chat lape son lait ", "."},
      {chat, {5, 8}, 6, " le chat lape son lait ", "."},  // inside the group: its start
      {sous, {2, 5}, 8, " le chat lape son lait ", "."},
      {sous, {2, 5}, 5, " le chat ", "lape son lait ."},
      {filles, {0, 3}, 0, " ", "jouent au ballon ."},
      {filles, {0, 3}, 3, " ", "jouent au ballon ."},
      {kDort, {0, 1}, 2, " dort ", "."},
      // Out of range: nothing is taken out.
      {kDort, {1, 1}, 1, " il ", "dort ."},
      {kDort, {2, 1}, 0, " ", "il dort ."},
      {kDort, {0, 9}, 1, " il ", "dort ."},
      {kDort, {0, 2}, 3, kDort, ""},
      {kDort, {0, 2}, -1, kDort, ""},
      {"", {0, 1}, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.t) + " (" + std::to_string(c.group.start) + ", " + std::to_string(c.group.end) +
                 ") p = " + std::to_string(c.p));
    const SplitSentence split = splitAroundGap(c.t, findGaps(c.t), c.group, c.p);
    EXPECT_EQ(split.before, c.before);
    EXPECT_EQ(split.after, c.after);
  }
}

TEST(Sentences, Pronominalise) {
  const Correction donnee{2, "donnée"_cp};
  struct Case {
    const char* what;
    Selection group;
    int kind, choice, p;
    std::optional<Correction> correction;
    std::string_view result;
  };
  // The correction's gap is numbered in the original sentence, so gap 2 still means "donné"
  // although a pronoun now stands before it. Gaps 3 and 4 belong to the group {3, 5} and their
  // corrections vanish with it, while gap 5 is "à", just after it, and is corrected. The full stop
  // is left alone here, unlike in replaceWord. A choice without a pronoun still takes the group
  // out.
  const Case cases[] = {
      {"the worked example", {3, 5}, 1, 7, 1, donnee, " maman l' a donnée à ma soeur ."_cp},
      {"no correction", {3, 5}, 1, 7, 1, std::nullopt, " maman l' a donné à ma soeur ."_cp},
      {"an empty corrected word", {3, 5}, 1, 7, 1, Correction{2, ""}, " maman l' a donné à ma soeur ."_cp},
      {"a correction inside the group", {3, 5}, 1, 5, 1, Correction{4, "poupées"_cp}, " maman la a donné à ma soeur ."_cp},
      {"a correction at the group's start", {3, 5}, 1, 5, 1, Correction{3, "les"}, " maman la a donné à ma soeur ."_cp},
      {"a correction at the group's end", {3, 5}, 1, 5, 1, Correction{5, "de"}, " maman la a donné de ma soeur ."_cp},
      {"a correction on the last gap", {3, 5}, 1, 5, 1, Correction{8, "!"}, " maman la a donné à ma soeur ."_cp},
      {"a correction beyond the gaps", {3, 5}, 1, 5, 1, Correction{40, "x"}, " maman la a donné à ma soeur ."_cp},
      {"the pronoun after the group", {5, 8}, 2, 1, 8, std::nullopt, " maman a donné la poupée lui ."_cp},
      {"the pronoun at the head", {0, 1}, 2, 9, 0, std::nullopt, " à  lui a donné la poupée à ma soeur ."_cp},
      {"a gap inside the group", {3, 5}, 1, 6, 4, std::nullopt, " maman a donné les à ma soeur ."_cp},
      {"a pronoun out of its box", {3, 5}, 1, 3, 2, std::nullopt, " maman a donné à ma soeur ."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pronominalise(kMaman, c.group, c.kind, c.choice, c.p, c.correction), c.result);
  }
}

TEST(Sentences, PronounTexts) {
  struct Case {
    int kind, choice;
    std::string_view text;
  };
  // Kind 1 has texts for choices 4 to 8 and kind 2 for 1 to 12; the cases just outside these
  // ranges, and other kinds, give an empty text. A text that is not empty ends with a space, which
  // separates it from the word that follows the split.
  const Case cases[] = {
      {1, 4, "le "},        {1, 7, "l' "},         {1, 8, "en "},       {2, 1, "lui "},
      {2, 6, "d'elles "},   {2, 8, "y "},          {2, 9, "à  lui "_cp}, {2, 12, "à elles "_cp},
      {1, 3, ""},           {1, 9, ""},            {2, 0, ""},          {2, 13, ""},
      {0, 4, ""},           {3, 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pronounText(c.kind, c.choice), c.text) << c.kind << ", " << c.choice;
}

TEST(Sentences, TheCorrectionComesFromTheComplementsKey) {
  objet::SentenceRecord record{};
  record.answers[0].correctionGap = 2;
  setFieldText(record.answers[0].correctedWord, 18, "donnée"_cp);
  record.answers[1].correctionGap = 7;
  // Fills the whole field and leaves no terminating zero, to check that reading stops by itself.
  std::fill(std::begin(record.answers[1].correctedWord), std::end(record.answers[1].correctedWord), uint8_t{'x'});
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  // Complements count from 1: key 1 reads answers[0] and key 2 answers[1]. Keys 0 and 3 have no
  // answer and give no correction.
  EXPECT_FALSE(correctionOf(bytes, 0));
  EXPECT_FALSE(correctionOf(bytes, 3));
  // An assertion that ends the test, because the next lines dereference the optional.
  ASSERT_TRUE(correctionOf(bytes, 1));
  EXPECT_EQ(correctionOf(bytes, 1)->gap, 2);
  EXPECT_EQ(correctionOf(bytes, 1)->word, "donnée"_cp);
  EXPECT_EQ(correctionOf(bytes, 2)->word, std::string(17, 'x'));  // an unterminated word stops at 17
  EXPECT_EQ(pronominalise(kMaman, {3, 5}, 1, 7, 1, correctionOf(bytes, 1)), " maman l' a donnée à ma soeur ."_cp);
}

}  // namespace
}  // namespace exo::common
