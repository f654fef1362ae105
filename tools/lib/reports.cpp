/*
 * Turns the raw bytes of a results table and of a key log into French UTF-8 text. Both result
 * reports go through results(), which flattens the student rows into one Result per used slot; the
 * table prints these lines as they come, while the CSV fills in the blank names again. The listing
 * decodes the log key by key with keyName and extendedKeyName, then folds runs of equal names. No
 * state is kept between calls.
 */
#include "tools/lib/reports.h"

#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/data.h"
#include "core/keys.h"

namespace exo::tool {

namespace {

struct Result {
  std::string name;  // UTF-8; empty on the pupil's later lines
  int exercise;      // 1 to 4
  bool finished;
  unsigned errors;
};

// The slots that hold a result (exercise byte below 4), row by row.
std::vector<Result> results(std::span<const uint8_t> bytes) {
  std::vector<Result> out;
  for (int r = 0; r < kResultRows; ++r) {
    StudentRow row;
    // The span must hold at least kResultRows whole StudentRow records, since the copy relies on
    // that size. Copying into a local also avoids any demand on the alignment of the bytes.
    std::memcpy(&row, bytes.data() + r * static_cast<int>(sizeof(StudentRow)), sizeof row);
    bool first = true;
    for (int slot = 0; slot < 4; ++slot) {
      if (row.slotExercise[slot] >= 4) continue;
      // The stored exercise counts from 0, so a byte of 2 is shown as exercise 3. Any finished
      // byte other than 1 counts as not finished.
      out.push_back(Result{first ? cp437ToUtf8(row.name()) : std::string(), row.slotExercise[slot] + 1,
                           row.slotFinished[slot] == 1, row.errors(slot)});
      // Cleared only after a slot was kept: if slot 0 is skipped, the name goes with slot 1.
      first = false;
    }
  }
  return out;
}

// Characters, not bytes: the names are UTF-8.
std::size_t width(const std::string& utf8) {
  std::size_t n = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, and only C3 is counted.
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The test before the subtraction keeps the unsigned difference from wrapping; a text wider than w
// is left whole.
std::string padRight(const std::string& text, std::size_t w) { return text + std::string(w > width(text) ? w - width(text) : 0, ' '); }
std::string padLeft(const std::string& text, std::size_t w) { return std::string(w > width(text) ? w - width(text) : 0, ' ') + text; }

// Quotes a field only if it holds the separator, a quotation mark or a line break. Inner quotation
// marks are doubled, so a"b becomes "a""b".
std::string csvField(const std::string& text) {
  if (text.find_first_of(";\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The names of the keys that the programs use.
constexpr std::string_view kControlNames[32] = {
    "", "Ctrl+A", "Ctrl+B", "Ctrl+C", "Ctrl+D", "Ctrl+E", "Ctrl+F", "Ctrl+G", "Retour arrière", "Tab", "Ctrl+J",
    "Ctrl+K", "Ctrl+L", "Entrée", "Ctrl+N", "Ctrl+O", "Ctrl+P", "Ctrl+Q", "Ctrl+R", "Ctrl+S", "Ctrl+T", "Ctrl+U",
    "Ctrl+V", "Ctrl+W", "Ctrl+X", "Ctrl+Y", "Ctrl+Z", "Échap", "Ctrl+\\", "Ctrl+]", "Ctrl+^", "Ctrl+_"};

}  // namespace

std::string resultsTable(std::span<const uint8_t> bytes) {
  const std::vector<Result> rows = results(bytes);
  if (rows.empty()) return "Aucun résultat.\n";
  std::string out = "Élève               Exercice   Fini   Erreurs\n";
  out += "----------------    --------   ----   -------\n";
  for (const Result& r : rows) {
    // The widths 20, 8, 4 and 7 and the three-space gaps match the heading lines above; change
    // them together.
    out += padRight(r.name, 20) + padLeft(std::to_string(r.exercise), 8) + "   " + padRight(r.finished ? "oui" : "non", 4) +
           "   " + padLeft(std::to_string(r.errors), 7) + "\n";
  }
  return out;
}

std::string resultsCsv(std::span<const uint8_t> bytes) {
  std::string out = "prénom;exercice;fini;erreurs\n";
  std::string name;
  for (const Result& r : results(bytes)) {
    // A blank name means the same pupil as the line before, so the last name is carried on and can
    // be sorted or filtered by line.
    if (!r.name.empty()) name = r.name;
    out += csvField(name) + ";" + std::to_string(r.exercise) + ";" + (r.finished ? "oui" : "non") + ";" +
           std::to_string(r.errors) + "\n";
  }
  return out;
}

std::string keyName(uint8_t code) {
  // Code 0 has an empty table entry and needs its own text; codes 1 to 31 index the table
  // directly.
  if (code < 32) return code == 0 ? "code 0" : std::string(kControlNames[code]);
  if (code == ' ') return "Espace";
  return cp437ToUtf8(std::string(1, static_cast<char>(code)));
}

std::string extendedKeyName(uint8_t scan) {
  switch (scan) {
    case key::kUp: return "Haut";
    case key::kDown: return "Bas";
    case key::kLeft: return "Gauche";
    case key::kRight: return "Droite";
    case key::kHome: return "Début";
    case key::kEnd: return "Fin";
    case key::kPgUp: return "Page préc.";
    case key::kPgDn: return "Page suiv.";
    case key::kIns: return "Inser";
    case key::kDel: return "Suppr";
    case key::kAltT: return "Alt+T";
    case 133: return "F11";
    case 134: return "F12";
    default: break;
  }
  // The number is appended to the name: GCC 12 at -O3 takes `"F" + std::to_string(n)`
  // for an overlapping copy (-Wrestrict).
  std::string name = scan >= key::kF1 && scan < key::kF1 + 10 ? "F" : "touche étendue ";
  name += std::to_string(scan >= key::kF1 && scan < key::kF1 + 10 ? scan - key::kF1 + 1 : scan);
  return name;
}

std::string workListing(std::span<const uint8_t> bytes) {
  std::vector<std::string> keys;
  bool cut = false;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != kLogEnd; ++i) {
    if (bytes[i] != key::kExtended) {
      keys.push_back(keyName(bytes[i]));
    } else if (i + 1 < bytes.size() && bytes[i + 1] != kLogEnd) {
      // The increment consumes the second code, so that the loop doesn't read it as a key of its
      // own.
      keys.push_back(extendedKeyName(bytes[++i]));
    } else {
      cut = true;  // the log ends between the two codes of an extended key
    }
  }
  if (keys.empty()) return "Aucune touche : le travail est vide.\n";
  std::string out = std::to_string(keys.size()) + (keys.size() == 1 ? " touche" : " touches");
  // A log without the end mark in its last byte is full. back() is valid here because a non-empty
  // keys list implies non-empty bytes.
  if (bytes.back() != kLogEnd) out += " (le travail est plein : la dernière touche a arrêté le tour de l'élève)";
  out += "\n";
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    // Each line starts with the position of the first key of its run: A A A B gives "1  A ×3",
    // then "4  B".
    std::string number = std::to_string(i + 1);
    out += std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + "  " + keys[i];
    if (j - i > 1) out += " ×" + std::to_string(j - i);
    out += "\n";
    i = j;
  }
  if (cut) out += "(la dernière touche étendue est incomplète)\n";
  return out;
}

}  // namespace exo::tool
