// exo-objet itself in a real terminal: a pupil's short turn, from the first
// name to "FIN", with the screen read back as the pupil sees it.
#include <gtest/gtest.h>

#include <fstream>

#include "core/cp437.h"
#include "engines/objet/records.h"
#include "tests/e2e/tmux.h"

namespace exo::e2e {
namespace {

// Four default exercises of four sentences without complement.
void writeExercises(const std::filesystem::path& folder) {
  std::array<uint8_t, 676> exercise{};
  for (int s = 0; s < 4; ++s) {
    setFieldText(exercise.data() + 169 * s, kTextSize, s % 2 ? "le soleil brille" : "il dort");
  }
  for (const char* name : {"ZABCOB1.EXO", "ZABCOB2.EXO", "ZABCOB3.EXO", "ZABCOB4.EXO"}) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(exercise.data()), static_cast<std::streamsize>(exercise.size()));
  }
}

TEST(ObjetInTerminal, APupilsShortTurn) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const auto folder = std::filesystem::temp_directory_path() / ("exo-e2e-objet-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  writeExercises(folder);
  {
    SessionOptions options;
    options.program = binary("exo-objet");
    options.folder = folder;
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
    ASSERT_TRUE(session.openFirstExercise("marie")) << session.screen();
    ASSERT_TRUE(session.waitFor("Il dort .")) << session.screen();
    EXPECT_TRUE(session.waitFor("Marie")) << session.screen();  // the counters panel
    // "0" is the seventh item of the first action box.
    for (int i = 0; i < 6; ++i) session.send("Right");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Réponse juste.")) << session.screen();
    EXPECT_EQ(session.cell(20, 35).pcAttribute(), 0x74) << session.screen();  // black on grey
    for (int sentence = 2; sentence <= 4; ++sentence) {
      session.send("Space");
      ASSERT_TRUE(session.waitFor(sentence % 2 ? "Il dort ." : "Le soleil brille .")) << session.screen();
      session.send("Enter");
      ASSERT_TRUE(session.waitFor("Réponse juste.")) << session.screen();
    }
    session.send("Space");
    ASSERT_TRUE(session.waitFor("sans aucune erreur.")) << session.screen();
    session.send("Space");
    ASSERT_TRUE(session.waitFor("FIN")) << session.screen();
    for (int i = 0; i < 4; ++i) session.send("Down");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Veuillez écrire votre prénom")) << session.screen();
    session.type("fin");
    session.send("Enter");
    ASSERT_TRUE(session.waitForExit()) << session.screen();
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_TRUE(session.terminalSettingsRestored());
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace exo::e2e
