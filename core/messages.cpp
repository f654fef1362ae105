// Message boxes and sounds.
#include "core/cp437.h"
#include "core/keys.h"
#include "core/program.h"

namespace exo {

namespace {

// The five messages of two lines each; message 5 is the engine's own.
constexpr std::string_view kMessages[5][2] = {
    {"    Erreur sur     "_cp, "le périphérique... "_cp},
    {"     Zone de       "_cp, "sauvegarde saturée."_cp},
    {"     Commande      "_cp, "    interdite !    "_cp},
    {"  Lecture Fichier  "_cp, "    impossible !   "_cp},
    {"      Erreur :     "_cp, "   Fichier vide !  "_cp},
};

}  // namespace

// Frequency 0 returns at once: nothing sounds and the call does not wait for the given seconds.
void playTone(Program& program, unsigned frequency, double seconds) {
  if (frequency == 0) return;
  program.platform.playTone(frequency, seconds);
}

void menuTone(Program& program) { playTone(program, 198, 0.5); }

void bell(Program& program) { program.platform.bell(); }

// A code outside 1 to 5 opens no window and waits for no key. Codes count from 1 and table rows
// from 0, so code 3 takes row 2.
void messageBox(Program& program, int code) {
  if (code < 1 || code > 5) return;
  std::string_view first = kMessages[code - 1][0];
  std::string_view second = kMessages[code - 1][1];
  if (code == 5) {
    first = program.engine().texts().emptyExerciseMessage[0];
    second = program.engine().texts().emptyExerciseMessage[1];
  }
  Screen& s = program.screen;
  s.selectScheme(16);
  // The first line alone sets the width: 19 characters give a window 23 cells wide. A second line
  // must therefore be no longer than the first.
  const int slot = s.openWindow(28, 12, static_cast<int>(first.size()) + 4, 6, s.scheme.boxAttr, s.scheme.frameAttr);
  s.windowText(slot, 2, 2, first, s.scheme.boxAttr, 1);
  s.windowText(slot, 2, 3, second, s.scheme.boxAttr, 1);
  // The source of the key decides what the log holds. A key taken through the key reader in live
  // mode is logged, and a replay must meet the same box to take it back; one read from the
  // keyboard leaves the log as it was.
  switch (program.differences().messageBoxKey) {
    case CoreDifferences::MessageKey::Keyboard:
      waitForAnyKey(program, KeySource::Keyboard);
      break;
    case CoreDifferences::MessageKey::FlushThenKeyReader:
      program.platform.flushKeyboard();
      waitForAnyKey(program, KeySource::KeyReader);
      break;
    case CoreDifferences::MessageKey::KeyReader:
      waitForAnyKey(program, KeySource::KeyReader);
      break;
  }
  s.closeWindow(slot);
}

}  // namespace exo
