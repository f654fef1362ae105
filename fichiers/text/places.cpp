/*
 * Converts between gap numbers and the words a teacher writes for them. Both directions cut the
 * sentence with sentenceWords and search it with occurrences, so an index into the words is also
 * the gap before that word. wordsRef and placeRef write numbers as UTF-8 text; readWordsRef and
 * readPlace turn such text back into gaps, comparing words in CP437. No state is kept between
 * calls: a failed read returns no value or kUnresolved, normally with its reason in why for the
 * caller to report.
 */
#include "fichiers/text/places.h"

#include <algorithm>
#include <charconv>

#include "core/cp437.h"
#include "fichiers/text/text_util.h"

namespace exo::tool {

// The words are views into text, which must outlive them. A leading space gives an empty first
// word: " le chat" becomes "", "le", "chat".
Words sentenceWords(std::string_view text) {
  Words words;
  if (text.empty()) return words;
  std::size_t from = 0;
  for (;;) {
    const std::size_t to = text.find(' ', from);
    words.push_back(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    if (to == std::string_view::npos) return words;
    from = to + 1;
  }
}

std::string joinWords(const Words& words, int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i) {
    if (i > from) out += ' ';
    out += words[static_cast<std::size_t>(i)];
  }
  return out;
}

// Overlapping matches count too: "a a" in "a a a" is found at 0 and 1.
std::vector<int> occurrences(const Words& words, const Words& seq) {
  std::vector<int> found;
  if (seq.empty()) return found;
  const int n = static_cast<int>(words.size()), m = static_cast<int>(seq.size());
  for (int i = 0; i + m <= n; ++i) {
    if (std::equal(seq.begin(), seq.end(), words.begin() + i)) found.push_back(i);
  }
  return found;
}

namespace {

// Where a reference ends in an occurrence mark "[...]": the index of its
// "[", which begins the reference's last word; npos when it has none.
std::size_t markStart(std::string_view ref) {
  if (!ref.ends_with(']')) return std::string_view::npos;
  const std::size_t open = ref.rfind('[');
  // "le chat [2]" gives 8; in "chat[2]" the bracket is glued to the word and makes no mark.
  if (open == std::string_view::npos || (open > 0 && ref[open - 1] != ' ')) return std::string_view::npos;
  return open;
}

}  // namespace

std::string wordsRef(const Words& words, int from, int count) {
  const Words seq(words.begin() + from, words.begin() + from + count);
  const std::vector<int> found = occurrences(words, seq);
  std::string out;
  for (int i = from; i < from + count; ++i) {
    if (i > from) out += ' ';
    const std::string_view word = words[static_cast<std::size_t>(i)];
    out += i == 0 && word.empty() ? std::string(kEmptyWord) : cp437ToUtf8(word);
  }
  // Words that end like a mark ("le [2]") are followed by their own mark, so
  // that they read back as words.
  if (found.size() > 1 || markStart(out) != std::string::npos) {
    // Marks count from 1. In "le [2] dort" the first two words occur once but look marked, so they
    // are written "le [2] [1]".
    const auto k = std::find(found.begin(), found.end(), from) - found.begin() + 1;
    out += " [" + std::to_string(k) + "]";
  }
  return out;
}

std::optional<std::pair<int, int>> readWordsRef(std::string_view sentence, std::string_view refUtf8,
                                                std::string_view what, std::string& why) {
  std::string_view ref = trim(refUtf8);
  int wanted = 0;
  std::string_view mark;
  // wanted stays 0 without a usable number. "[0]" or "[x]" is left in ref, since the sentence may
  // hold that very word; it is reported as a bad mark only when the search finds nothing.
  if (const std::size_t open = markStart(ref); open != std::string_view::npos) {
    const std::string_view digits = trim(ref.substr(open + 1, ref.size() - open - 2));
    int k = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    if (ec == std::errc() && end == digits.data() + digits.size() && k >= 1) {
      wanted = k;
      ref = trim(ref.substr(0, open));
    } else {
      mark = digits;  // not a number: words of the sentence, or a mistaken mark
    }
  }
  if (ref.empty()) {
    why = "il manque " + std::string(what);
    return std::nullopt;
  }
  // "␣" first: the empty word that starts a sentence beginning with a space.
  const bool fromEmptyWord = ref.starts_with(kEmptyWord);
  const auto refCp = toCp437(fromEmptyWord ? trim(ref.substr(kEmptyWord.size())) : ref, why);
  if (!refCp) return std::nullopt;
  const Words words = sentenceWords(sentence);
  Words seq = splitWords(*refCp);
  if (fromEmptyWord) seq.insert(seq.begin(), std::string_view());
  const std::vector<int> found = occurrences(words, seq);
  const std::string shown = quoted(ref);
  if (found.empty() && !mark.empty()) {
    why = "« [" + std::string(mark) + "] » : le numéro d'une occurrence est 1, 2, 3...";
    return std::nullopt;
  }
  if (found.empty()) {
    why = shown + " n'est pas dans la phrase " + quotedCp(sentence);
    // This second search only adds a hint to the message; the reference is refused either way.
    const std::string upperSentence = upperCased(sentence), upperRef = upperCased(*refCp);
    if (!fromEmptyWord && !occurrences(sentenceWords(upperSentence), splitWords(upperRef)).empty()) {
      why += " (attention aux majuscules)";
    }
    return std::nullopt;
  }
  if (wanted == 0 && found.size() > 1) {
    why = shown + " se trouve " + std::to_string(found.size()) + " fois dans la phrase : dites lequel, " +
          "par exemple « " + std::string(ref) + " [2] » pour le deuxième";
    return std::nullopt;
  }
  if (wanted > static_cast<int>(found.size())) {
    why = shown + " ne se trouve que " + std::to_string(found.size()) + " fois dans la phrase";
    return std::nullopt;
  }
  // Without a number there is exactly one match here. In "le chat voit le chat", "le chat [2]"
  // matches at 0 and 3 and gives the gaps 3 and 5.
  const int start = found[static_cast<std::size_t>(wanted == 0 ? 0 : wanted - 1)];
  return std::pair{start, start + static_cast<int>(seq.size())};
}

std::string placeRef(const Words& words, int gap, int groupStart, bool ownPlace) {
  if (!validGap(gap, words)) return "espace " + std::to_string(gap);
  // Tested before the two ends, so a group that starts the sentence and stays there is "à sa
  // place", not "au début".
  if (ownPlace && gap == groupStart) return "à sa place";
  if (gap == 0) return "au début";
  if (gap == lastGap(words)) return "à la fin";
  const int left = lastGap(words) - gap;
  // In "le chat voit le chien", gap 3 tries "le", found twice, then "le chien", found once. If
  // every length tried repeats, the last return uses one word with its mark.
  for (int len = 1; len <= std::min(3, left); ++len) {
    const Words seq(words.begin() + gap, words.begin() + gap + len);
    if (occurrences(words, seq).size() == 1) return "devant " + wordsRef(words, gap, len);
  }
  return "devant " + wordsRef(words, gap, 1);
}

int readPlace(std::string_view sentence, std::string_view value, int groupStart, bool ownPlace, bool allowEmpty,
              std::string& why) {
  const std::string v = normalised(value);
  const int last = static_cast<int>(sentenceWords(sentence).size());
  if (v == "au debut" || v == "en tete") return 0;
  if (v == "a la fin") return last;
  // A negative groupStart leaves why untouched, and Parser::place reports nothing when there is no
  // reason.
  if (v == "a sa place" && ownPlace) return groupStart >= 0 ? groupStart : kUnresolved;
  if (v == "aucune" && allowEmpty) return kNoPlace;
  const std::size_t space = value.find(' ');
  // Only the first word is normalised; the rest is passed on as typed because readWordsRef
  // distinguishes capitals.
  const std::string head = normalised(value.substr(0, space));
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : value.substr(space + 1);
  if (head == "devant" || head == "apres") {
    const auto ref = readWordsRef(sentence, rest, "le mot qui suit « " + std::string(value.substr(0, space)) + " »", why);
    if (!ref) return kUnresolved;
    // In "maman a donné", the word "a" lies between gaps 1 and 2: "devant a" gives 1, "après a"
    // gives 2.
    return head == "devant" ? ref->first : ref->second;
  }
  if (head == "espace") {
    int gap = 0;
    const std::string_view digits = trim(rest);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), gap);
    if (ec == std::errc() && end == digits.data() + digits.size() && gap >= 0 && gap <= last) return gap;
    why = quoted(value) + " : la phrase a les espaces 0 à " + std::to_string(last);
    return kUnresolved;
  }
  std::string forms = "« au début », « à la fin », « devant mot », « après mot »";
  if (ownPlace) forms += ", « à sa place »";
  if (allowEmpty) forms += ", « aucune »";
  why = "place illisible " + quoted(value) + " : écrivez " + forms;
  return kUnresolved;
}

}  // namespace exo::tool
