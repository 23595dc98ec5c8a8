/*
 * Checks how a result file is built up and then given its name: a PendingResultFile collects bytes
 * in the target folder, and SaveResultFile turns it into a file named after a tick count. The
 * fixture gives its tests an empty folder under the temp directory and removes it afterwards.
 * Failures must arrive as an AppError whose text starts with a fixed phrase and the path, followed
 * by a reason.
 */
#include "ui/result_file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ui/app_error.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

Text ModulePath() {
  std::wstring path(32768, L'\0');
  // The call returns the length without the terminating NUL, so this cuts the buffer to the path
  // itself; a failed call returns 0 and gives an empty text.
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return ToText(path);
}

TEST(ExecutableFolder, IsTheProgramsFolderWithItsSeparator) {
  const Text folder = ExecutableFolder();
  const Text module = ModulePath();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'\\');
  EXPECT_TRUE(module.starts_with(folder));
  // No separator may follow the prefix: what remains is the file name alone, so the folder is the
  // innermost one.
  EXPECT_EQ(module.find(u'\\', folder.size()), Text::npos);
}

class ResultFileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / "audienceprep-files";
    // A run that ended before TearDown may have left files here, which would upset the exact
    // listings below.
    RemoveTree(root_.wstring());
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { RemoveTree(root_.wstring()); }
  std::filesystem::path root_;
};

std::vector<std::wstring> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().wstring());
  // Directory iteration has no specified order; sorting lets a listing be compared with a fixed
  // vector.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ResultFileIoTest, WritesTheBytesUnderTheTickCountsNameOnlyWhenSaved) {
  const Text folder = ToText(root_.wstring()) + u"\\with blanks\\";
  std::filesystem::create_directories(root_ / "with blanks");
  PendingResultFile file(folder);
  file.Write("\xEF\xBB\xBF\"a\"\r\n");
  file.Write("\"\xD0\xAB\"\r\n");
  ASSERT_EQ(FilesIn(root_ / "with blanks").size(), 1u);
  EXPECT_FALSE(FilesIn(root_ / "with blanks")[0].starts_with(L"result"));  // no result name while it is written

  // The name shows the tick count as a signed 32-bit number: 4294967291 - 4294967296 = -5, hence
  // "result-5.csv".
  const SavedFile saved = SaveResultFile(file, 4294967291u);
  EXPECT_EQ(saved.name, u"result-5.csv");
  EXPECT_EQ(saved.path, folder + u"result-5.csv");
  EXPECT_EQ(FileBytes(saved.path), "\xEF\xBB\xBF\"a\"\r\n\"\xD0\xAB\"\r\n");
  EXPECT_EQ(FilesIn(root_ / "with blanks"), std::vector<std::wstring>{L"result-5.csv"});
}

TEST_F(ResultFileIoTest, AFileNeverSavedLeavesNothingBehind) {
  {
    // The inner block destroys the unsaved file before the folder is listed.
    PendingResultFile file(ToText(root_.wstring()) + u"\\");
    file.Write("partial");
  }
  EXPECT_TRUE(FilesIn(root_).empty());
}

TEST_F(ResultFileIoTest, WorksInFoldersPastTheOldPathLimit) {
  std::wstring deep = root_.wstring();
  while (deep.size() < 400) {
    deep += L"\\a-rather-long-folder-name";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
  }
  PendingResultFile file(ToText(deep) + u"\\");
  file.Write("x");
  const SavedFile saved = SaveResultFile(file, 7);
  EXPECT_EQ(saved.path.size(), deep.size() + 1 + 11);
  EXPECT_EQ(FileBytes(u"\\\\?\\" + saved.path), "x");
}

TEST_F(ResultFileIoTest, AFolderThatTakesNoFileIsReportedUnderTheResultsPath) {
  const Text folder = ToText(root_.wstring()) + u"\\missing\\";
  // Creating and writing stand outside the try: with the folder missing, neither may throw, and
  // the error is expected only from the save.
  PendingResultFile file(folder);
  file.Write("bytes that go nowhere");
  try {
    SaveResultFile(file, 1);
    ADD_FAILURE() << "no error";
  } catch (const AppError& error) {
    const Text expectedStart = u"Cannot create file \"" + folder + u"result1.csv\". ";
    EXPECT_TRUE(error.message().starts_with(expectedStart)) << Utf8(error.message());
    EXPECT_GT(error.message().size(), expectedStart.size());  // the system's reason follows
    EXPECT_NE(error.message().back(), u'.');                  // the box adds the stop
  }
}

// A folder on a nearly full disk, prepared by the test run when it can mount one.
TEST_F(ResultFileIoTest, AWriteThatFailsIsReportedAndLeavesNothingBehind) {
  const Text folder = PreparedFolder("AP_TEST_FULL_FOLDER", u".small-disk");
  if (folder.empty()) GTEST_SKIP() << "no small file system was mounted for this run";
  {
    PendingResultFile file(folder);
    try {
      for (int i = 0; i < 200; ++i) file.Write(std::string(10000, 'x'));  // 2 MB, more than the disk holds
      ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
      // The message names the folder without its closing separator, so the last character is
      // dropped.
      const Text start = u"Cannot write file in folder \"" + folder.substr(0, folder.size() - 1) + u"\". ";
      EXPECT_TRUE(error.message().starts_with(start) && error.message().size() > start.size()) << Utf8(error.message());
    }
  }
  std::vector<std::wstring> left;
  for (const std::wstring& name : FilesIn(ToPath(folder))) {
    // The marker file belongs to the prepared disk and is not counted as a leftover.
    if (name != L".small-disk") left.push_back(name);
  }
  EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace ap::ui::testing
