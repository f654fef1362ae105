// The terminal platform's printer: a file that printouts are appended to, a
// command that receives each printout, the default printer through lp. No
// test ever reaches a real printer: every destination is given explicitly
// and PATH holds only a fake lp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/terminal/printer.h"

namespace exo {
namespace {

namespace fs = std::filesystem;
using Kind = PrinterDestination::Kind;
using namespace std::string_literals;

// A job as the program builds it: CP437 (82h is é), CR LF, NUL bytes that take no column.
const std::string kJob = "Phrase 1\r\nL'\x82t\x82 \0!\r\n"s;
const std::string kJobAsFile = "Phrase 1\r\nL'\xC3\xA9t\xC3\xA9 \0!\r\n"s;
const std::string kJobAsText = "Phrase 1\r\nL'\xC3\xA9t\xC3\xA9 !\r\n"s;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "exo-printer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", (dir_ / "bin").c_str(), 1);  // no real lp can be found
    fs::create_directory(dir_ / "bin");
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void fakeLp(const std::string& script) {
    const fs::path lp = dir_ / "bin" / "lp";
    std::ofstream(lp) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(lp, fs::perms::owner_all);
  }
  Printer command(const std::string& line) { return Printer({Kind::Command, line}); }

  fs::path dir_;
  std::string savedPath_;
};

TEST_F(PrinterTest, DestinationFromTheSetting) {
  EXPECT_EQ(printerDestination("/tmp/impressions.txt", nullptr).kind, Kind::File);
  EXPECT_EQ(printerDestination("/tmp/impressions.txt", nullptr).target, "/tmp/impressions.txt");
  EXPECT_EQ(printerDestination("|lp -d salle12", nullptr).kind, Kind::Command);
  EXPECT_EQ(printerDestination("|lp -d salle12", nullptr).target, "lp -d salle12");
  const std::string withoutLp = (dir_ / "bin").string();
  EXPECT_EQ(printerDestination(nullptr, withoutLp.c_str()).kind, Kind::None);
  EXPECT_EQ(printerDestination("", withoutLp.c_str()).kind, Kind::None);
  fakeLp("exit 0");
  EXPECT_EQ(printerDestination(nullptr, withoutLp.c_str()).kind, Kind::DefaultPrinter);
}

TEST_F(PrinterTest, FileGetsEachPrintoutAppendedWithItsNulBytes) {
  const fs::path out = dir_ / "impressions.txt";
  Printer printer({Kind::File, out.string()});
  ASSERT_TRUE(printer.ready());
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_EQ(contents(out), kJobAsFile + kJobAsFile);
}

TEST_F(PrinterTest, FileThatCannotBeWrittenIsNotReady) {
  EXPECT_FALSE(Printer({Kind::File, (dir_ / "absent" / "impressions.txt").string()}).ready());
  EXPECT_FALSE(Printer({Kind::File, dir_.string()}).ready());  // a folder
  EXPECT_FALSE(Printer({Kind::File, (dir_ / "absent" / "x").string()}).print(kJob));
  EXPECT_FALSE(Printer({Kind::None, ""}).ready());
  EXPECT_FALSE(Printer({Kind::None, ""}).print(kJob));
  if (geteuid() != 0) {  // root may write anywhere
    const fs::path locked = dir_ / "locked.txt";
    std::ofstream(locked) << "";
    chmod(locked.c_str(), 0444);
    EXPECT_FALSE(Printer({Kind::File, locked.string()}).ready());
  }
}

TEST_F(PrinterTest, CommandGetsThePrintoutAsPlainTextOnItsInput) {
  const fs::path out = dir_ / "job.txt";
  Printer printer = command("/bin/cat > '" + out.string() + "'");
  ASSERT_TRUE(printer.ready());
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_EQ(contents(out), kJobAsText);
}

TEST_F(PrinterTest, CommandThatRefusesTheJobFails) {
  fakeLp("exit 0");
  EXPECT_FALSE(command("exit 3").print(kJob));
  EXPECT_FALSE(command("/bin/sh -c 'exit 1'").print(kJob));
  // A command that stops reading at once must not take the program down.
  EXPECT_FALSE(command("exec /bin/sh -c 'exec 0<&-; exit 2'").print(std::string(1 << 20, 'x')));
  EXPECT_TRUE(command("lp").print(kJob));
}

TEST_F(PrinterTest, CommandThatDoesNotExistIsNotReady) {
  EXPECT_FALSE(command("imprimante-qui-n-existe-pas -d salle").ready());
  EXPECT_FALSE(command("").ready());
  EXPECT_FALSE(command("/no/such/program").ready());
  EXPECT_FALSE(command("/no/such/program").print(kJob));
  fakeLp("exit 0");
  EXPECT_TRUE(command("LANG=C exec lp -d salle12").ready());
  EXPECT_TRUE(command("'" + (dir_ / "bin" / "lp").string() + "' -s").ready());
}

TEST_F(PrinterTest, DefaultPrinterIsLpOnThePath) {
  Printer printer({Kind::DefaultPrinter, "lp"});
  EXPECT_FALSE(printer.ready());
  EXPECT_FALSE(printer.print(kJob));
  const fs::path out = dir_ / "lp-job.txt";
  fakeLp("/bin/cat > '" + out.string() + "'");
  ASSERT_TRUE(printer.ready());
  EXPECT_TRUE(printer.print(kJob));
  EXPECT_EQ(contents(out), kJobAsText);
  fakeLp("exit 1");
  EXPECT_FALSE(printer.print(kJob));
}

}  // namespace
}  // namespace exo
