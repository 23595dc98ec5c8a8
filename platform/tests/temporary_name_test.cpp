/*
 * Checks the text form of temporary names in both directions, the refusal of names that merely
 * look similar, and the name that the running process gives itself.
 */
#include "platform/temporary_name.h"

#include <gtest/gtest.h>

namespace ap::platform {
namespace {

// The "-" of "BUCH-PC" turns into %2D and so adds no separator. An empty computer name leaves two
// hyphens in a row, which still makes four parts.
TEST(TemporaryName, NamesTheSystemComputerProcessAndAttempt) {
  const struct {
    TemporaryName name;
    std::string formatted;
  } cases[] = {
      {{"win", "BUCH-PC", 4242, 0}, "~audienceprep-win-BUCH%2DPC-4242-0.tmp"},
      {{"posix", "build.example.ru", 1, 17}, "~audienceprep-posix-build.example.ru-1-17.tmp"},
      {{"win", "100%_ok", 4294967295u, 999}, "~audienceprep-win-100%25_ok-4294967295-999.tmp"},
      {{"posix", "\xD0\x9F\xD0\x9A", 7, 1}, "~audienceprep-posix-%D0%9F%D0%9A-7-1.tmp"},  // "ПК"
      {{"win", "", 3, 2}, "~audienceprep-win--3-2.tmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTemporaryName(c.name), c.formatted);
    // Compares the optional itself, so a refused name fails here instead of being dereferenced.
    EXPECT_EQ(ParseTemporaryName(c.formatted), c.name) << c.formatted;
  }
}

TEST(TemporaryName, OtherNamesAreNotTakenForOnes) {
  // Most rows miss the form by one detail. "BOX%2-12-0" is split first, so its computer part is
  // "BOX%2", an escape with one digit.
  const char* const others[] = {
      "result1.csv",
      "out.csv.part-12-0",
      "~result-12-0.tmp",
      "~audienceprep-notes.txt",
      "~audienceprep-win-BOX-12.tmp",           // a part missing
      "~audienceprep-win-BOX-12-0-1.tmp",       // a part too many
      "~audienceprep-win-BOX-x12-0.tmp",        // no process id
      "~audienceprep-win-BOX--0.tmp",
      "~audienceprep-win-BOX-12-0.tmp.bak",
      "~audienceprep-win-BOX-99999999999-0.tmp",  // past 32 bits
      "~audienceprep-win-B%G0X-12-0.tmp",       // a broken escape
      "~audienceprep-win-BOX%2-12-0.tmp",
      "~audienceprep-win-B OX-12-0.tmp",        // a character never written as it is
  };
  for (const char* name : others) EXPECT_FALSE(ParseTemporaryName(name)) << name;
}

TEST(TemporaryName, ThisProcessIsNamedAfterThisComputerAndItsId) {
  const TemporaryName self = ThisProcessTemporaryName();
#ifdef _WIN32
  EXPECT_EQ(self.system, "win");
#else
  EXPECT_EQ(self.system, "posix");
#endif
  EXPECT_EQ(self.computer, ThisComputerName());
  // Empty is what ThisComputerName returns when the system's call fails.
  EXPECT_FALSE(self.computer.empty());
  EXPECT_EQ(self.process, ThisProcessId());
  EXPECT_EQ(self.attempt, 0u);
  EXPECT_TRUE(ProcessRunning(ThisProcessId()));
}

}  // namespace
}  // namespace ap::platform
