/*
 * Turns the raw bytes of a results file or a work file into French text for a terminal or a
 * spreadsheet. The table and the CSV both draw on resultSlots, so they agree on which slots count.
 * The work listing walks the key codes, names them through keyName or extendedKeyName, then folds
 * runs of the same name into one line. Pupils' names stay in CP437 until they are printed, and no
 * state is kept between calls.
 */
#include "fichiers/reports/reports.h"

#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/data.h"
#include "core/keys.h"
#include "fichiers/text/text_util.h"

namespace exo::tool {

namespace {

// The names of the keys that the programs use.
constexpr std::string_view kControlNames[32] = {
    "", "Ctrl+A", "Ctrl+B", "Ctrl+C", "Ctrl+D", "Ctrl+E", "Ctrl+F", "Ctrl+G", "Retour arrière", "Tab", "Ctrl+J",
    "Ctrl+K", "Ctrl+L", "Entrée", "Ctrl+N", "Ctrl+O", "Ctrl+P", "Ctrl+Q", "Ctrl+R", "Ctrl+S", "Ctrl+T", "Ctrl+U",
    "Ctrl+V", "Ctrl+W", "Ctrl+X", "Ctrl+Y", "Ctrl+Z", "Échap", "Ctrl+\\", "Ctrl+]", "Ctrl+^", "Ctrl+_"};

}  // namespace

std::vector<ResultSlot> resultSlots(std::span<const uint8_t> bytes) {
  std::vector<ResultSlot> out;
  for (int r = 0; r < kResultRows; ++r) {
    StudentRow row;
    // The span must hold kResultRows whole rows: its size is not looked at here. Copying into a
    // local row avoids any demand on the alignment of the bytes.
    std::memcpy(&row, bytes.data() + r * static_cast<int>(sizeof(StudentRow)), sizeof row);
    for (int slot = 0; slot < 4; ++slot) {
      // Exercises are stored from 0, so a byte of 2 is told as exercise 3. An unused slot is
      // skipped rather than ending the row, since a used one may follow it.
      if (row.slotExercise[slot] >= 4) continue;
      out.push_back(ResultSlot{r, std::string(row.name()), row.slotExercise[slot] + 1, row.slotFinished[slot] == 1,
                               row.errors(slot)});
    }
  }
  return out;
}

std::string resultsTable(std::span<const uint8_t> bytes) {
  const std::vector<ResultSlot> rows = resultSlots(bytes);
  if (rows.empty()) return "Aucun résultat.\n";
  std::string out = "Élève               Exercice   Fini   Erreurs\n";
  out += "----------------    --------   ----   -------\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Pupils are told apart by row number, so two rows with the same first name each show it.
    const ResultSlot& r = rows[i];
    // The name on the first line of the pupil only.
    const bool first = i == 0 || rows[i - 1].row != r.row;
    out += padRight(first ? escapeControls(cp437ToUtf8(r.name)) : std::string(), 20) + padLeft(std::to_string(r.exercise), 8) +
           "   " + padRight(r.finished ? "oui" : "non", 4) + "   " + padLeft(std::to_string(r.errors), 7) + "\n";
  }
  return out;
}

std::string resultsCsv(std::span<const uint8_t> bytes) {
  std::string out(kUtf8Bom);
  out += "prénom;exercice;fini;erreurs\n";
  for (const ResultSlot& r : resultSlots(bytes)) {
    // The name is repeated on each line, so that a line still makes sense once the spreadsheet
    // sorts or filters it.
    out += csvField(escapeControls(cp437ToUtf8(r.name))) + ";" + std::to_string(r.exercise) + ";" + (r.finished ? "oui" : "non") + ";" +
           std::to_string(r.errors) + "\n";
  }
  return out;
}

std::string keyName(uint8_t code) {
  // Code 0 has an empty entry in the table, hence its own wording.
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
  // The ten codes from kF1 on are consecutive, so kF1 + 2 gives "F3"; F11 and F12 lie outside that
  // run and are handled in the switch.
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
      // Steps over the scan code too, so that the loop doesn't read it again as an ordinary key.
      keys.push_back(extendedKeyName(bytes[++i]));
    } else {
      cut = true;  // the log ends between the two codes of an extended key
    }
  }
  if (keys.empty()) return "Aucune touche : le travail est vide.\n";
  std::string out = std::to_string(keys.size()) + (keys.size() == 1 ? " touche" : " touches");
  // At least one key was read, so bytes is not empty and back() is valid.
  if (bytes.back() != kLogEnd) out += " (le travail est plein : la dernière touche a arrêté le tour de l'élève)";
  out += "\n";
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    // The number is that of the first key of the run: three "Droite" then "a" are listed as 1 and
    // 4.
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
