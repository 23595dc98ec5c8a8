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
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return ToText(path);
}

TEST(ExecutableFolder, IsTheProgramsFolderWithItsSeparator) {
  const Text folder = ExecutableFolder();
  const Text module = ModulePath();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'\\');
  EXPECT_TRUE(module.starts_with(folder));
  EXPECT_EQ(module.find(u'\\', folder.size()), Text::npos);
}

class ResultFileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / "audienceprep-files";
    RemoveTree(root_.wstring());
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { RemoveTree(root_.wstring()); }
  std::filesystem::path root_;
};

TEST_F(ResultFileIoTest, WritesTheRowsUnderTheTickCountsName) {
  const Text folder = ToText(root_.wstring()) + u"\\with blanks\\";
  std::filesystem::create_directories(root_ / "with blanks");
  const SavedFile saved = SaveResultFile({u"\"a\"", u"\"Ы\""}, folder, 4294967291u);
  EXPECT_EQ(saved.name, u"result-5.csv");
  EXPECT_EQ(saved.path, folder + u"result-5.csv");
  EXPECT_EQ(FileBytes(saved.path), "\xEF\xBB\xBF\"a\"\r\n\"\xD0\xAB\"\r\n");
}

TEST_F(ResultFileIoTest, WorksInFoldersPastTheOldPathLimit) {
  std::wstring deep = root_.wstring();
  while (deep.size() < 400) {
    deep += L"\\a-rather-long-folder-name";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
  }
  const SavedFile saved = SaveResultFile({u"\"x\""}, ToText(deep) + u"\\", 7);
  EXPECT_EQ(saved.path.size(), deep.size() + 1 + 11);
  EXPECT_EQ(FileBytes(u"\\\\?\\" + saved.path), "\xEF\xBB\xBF\"x\"\r\n");
}

TEST_F(ResultFileIoTest, ReportsAFileThatCannotBeCreatedWithItsAbsolutePath) {
  const Text folder = ToText(root_.wstring()) + u"\\missing\\";
  try {
    SaveResultFile({}, folder, 1);
    ADD_FAILURE() << "no error";
  } catch (const AppError& error) {
    const Text expectedStart = u"Cannot create file \"" + folder + u"result1.csv\". ";
    EXPECT_TRUE(error.message().starts_with(expectedStart)) << Utf8(error.message());
    EXPECT_NE(error.message().back(), u'.');  // the box adds the stop
  }
}

// A folder on a nearly full disk, prepared by the test run when it can mount one.
TEST_F(ResultFileIoTest, AWriteThatFailsIsReportedAndTheFileClosed) {
  const Text folder = PreparedFolder("AP_TEST_FULL_FOLDER", u".small-disk");
  if (folder.empty()) GTEST_SKIP() << "no small file system was mounted for this run";
  const StringList rows(20000, Text(100, u'x'));  // about 2 MB, more than the disk holds
  try {
    SaveResultFile(rows, folder, 42);
    ADD_FAILURE() << "no error";
  } catch (const AppError& error) {
    EXPECT_TRUE(error.message().starts_with(u"Cannot write file \"" + folder + u"result42.csv\". "))
        << Utf8(error.message());
  }
  // Closed on the way out: it can be opened without sharing and removed.
  EXPECT_TRUE(DeleteFileW(WidePtr(folder + u"result42.csv")));
}

}  // namespace
}  // namespace ap::ui::testing
