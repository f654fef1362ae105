// Every check a test queues on the headless platform runs, or the test fails:
// a check queued after the last key the program reads (or inside another
// check) would otherwise pass without ever looking. The reporter set here
// serves every test of this program.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "scenario.h"

namespace exo::test {
namespace {

void failUnrunCheck(const std::string& where) {
  ADD_FAILURE() << where << " never ran: the program did not ask for a key after it";
}

[[maybe_unused]] const bool kReported = [] {
  HeadlessPlatform::reportUnrunChecksTo(&failUnrunCheck);
  return true;
}();

TEST(UnrunChecks, ACheckAfterTheLastKeyTheProgramReadsFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        Scenario s;
        s.type("FIN");
        s.enter();
        EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);  // the program has ended: nobody looks
        EXPECT_TRUE(s.runProgram());
      },
      "the check of line");
}

// A check queued by another check goes to the end of the script.
TEST(UnrunChecks, ACheckQueuedInsideAnotherFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        Scenario s;
        s.type("FIN");
        s.at([&s] { EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp); });
        s.enter();
        EXPECT_TRUE(s.runProgram());
      },
      "never ran");
}

TEST(UnrunChecks, AHangUpTheProgramNeverCameToFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        Scenario s;
        s.type("FIN");
        s.enter();
        s.hangUpAt(1);
        EXPECT_TRUE(s.runProgram());
      },
      "the hang-up at");
}

TEST(UnrunChecks, ChecksThatRanAndADroppedScriptAreNotReported) {
  Scenario s;
  s.type("FIN");
  EXPECT_SCREEN(s, "Veuillez écrire votre prénom"_cp);
  s.enter();
  EXPECT_TRUE(s.runProgram());
  HeadlessPlatform platform;
  platform.check([] {});
  platform.dropScript();
}

}  // namespace
}  // namespace exo::test
