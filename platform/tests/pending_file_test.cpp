/*
 * Runs PendingFile through its life in a real folder: bytes are written under a temporary name,
 * Commit gives the file its final name, and a file never committed disappears with its object. The
 * fixture gives each test an empty folder, and the tests judge by what the folder then holds.
 * ChildProcess supplies ids of a running and of an ended process for the removal of leftovers. On
 * Windows, HeldOpen plays a program that blocks the rename, for a moment or for longer.
 */
#include "platform/pending_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/temporary_name.h"
#include "platform/utf8_path.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_handles.h"
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ap::platform {
namespace {

namespace fs = std::filesystem;

// A missing file gives a text of its own, so that it cannot pass for an empty one in a comparison.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary: it is closed, and its bytes written out, before the next statement
// runs.
void Put(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Another process of this computer, running until the object goes, or ended
// at once (its id then belongs to no process).
class ChildProcess {
 public:
  // If the process cannot be started, id() stays 0, which the test has to check before it relies
  // on the child.
  explicit ChildProcess(bool keepRunning) {
#ifdef _WIN32
    // This program again, suspended: it runs no code, but it is a process.
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    // CreateProcessW may write into the command line, so it needs a buffer of its own; the quotes
    // keep a path with spaces in one piece.
    std::wstring command = L"\"" + self + L"\"";
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &info)) {
      return;
    }
    process_.reset(info.hProcess);
    const win32::UniqueHandle thread(info.hThread);
    id_ = info.dwProcessId;
    if (!keepRunning) End();
#else
    const pid_t child = fork();
    if (child == 0) {
      // The child must not return into the test: it sleeps until it is killed, and _exit skips the
      // destructors and buffered output copied from the parent.
      if (keepRunning) pause();
      _exit(0);
    }
    if (child < 0) return;
    pid_ = child;
    id_ = static_cast<ProcessId>(child);
    if (!keepRunning) End();
#endif
  }
  ~ChildProcess() { End(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ProcessId id() const { return id_; }

 private:
  void End() {
#ifdef _WIN32
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    // Termination is only requested by the call above; without the wait the process could still
    // count as running.
    WaitForSingleObject(process_.get(), INFINITE);
    process_.reset();
#else
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaps the child. Until then it is a zombie whose id still answers kill with signal 0, so
    // ProcessRunning would call it running.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
#endif
  }

#ifdef _WIN32
  win32::UniqueHandle process_;
#else
  pid_t pid_ = 0;
#endif
  // Kept after End, so that the id of an ended process can still be asked for.
  ProcessId id_ = 0;
};

class PendingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id keep test programs that run at once apart; remove_all clears what
    // an earlier process with the same id left.
    folder_ = fs::temp_directory_path() / (std::string("audienceprep-pending-") + info->name() + "-" +
                                           std::to_string(ThisProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(Utf8OfPath(entry.path().filename()));
    // The order of a directory iteration is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST_F(PendingFileTest, WritesUnderATemporaryNameOfThisProcessAndNamesTheFileWhenComplete) {
  const fs::path target = folder_ / PathFromUtf8("результат 1.csv");
  PendingFile file(folder_);
  // A byte order mark and CRLF line ends show that the bytes arrive unchanged, without any text
  // translation.
  file.Write("\xEF\xBB\xBF\"a\"\r\n");
  file.Write("");
  file.Write("\"b\"\r\n");
  ASSERT_EQ(Names().size(), 1u);
  const auto name = ParseTemporaryName(Names()[0]);
  ASSERT_TRUE(name) << Names()[0];
  // This compares the attempt as well: in an empty folder the first name tried, number 0, is free.
  EXPECT_EQ(*name, ThisProcessTemporaryName());
  EXPECT_EQ(file.path(), fs::absolute(folder_) / Names()[0]);

  EXPECT_TRUE(file.Commit(target, Existing::Keep));
  EXPECT_EQ(Names(), std::vector<std::string>{"результат 1.csv"});
  EXPECT_EQ(Bytes(target), "\xEF\xBB\xBF\"a\"\r\n\"b\"\r\n");
}

TEST_F(PendingFileTest, AFileNeverNamedLeavesNothingBehind) {
  {
    PendingFile file(folder_);
    file.Write("partial");
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(PendingFileTest, TwoAtOnceInOneFolderTakeTwoNames) {
  PendingFile first(folder_), second(folder_);
  EXPECT_NE(first.path(), second.path());
  // The first file still holds the name with attempt 0, so the second has to move on to 1.
  EXPECT_EQ(ParseTemporaryName(Utf8OfPath(second.path().filename()))->attempt, 1u);
  first.Write("1");
  second.Write("2");
  EXPECT_TRUE(first.Commit(folder_ / "one", Existing::Keep));
  EXPECT_TRUE(second.Commit(folder_ / "two", Existing::Keep));
  EXPECT_EQ(Bytes(folder_ / "one"), "1");
  EXPECT_EQ(Bytes(folder_ / "two"), "2");
}

TEST_F(PendingFileTest, KeepingLeavesATakenNameAloneAndTheFileMayTakeAnother) {
  Put(folder_ / "taken.csv", "edited by hand");
  fs::create_directory(folder_ / "folder.csv");
  PendingFile file(folder_);
  file.Write("new");
  // A taken name, be it a file's or a folder's, is an answer of false and not an exception; the
  // file stays pending, so the third Commit can still succeed.
  EXPECT_FALSE(file.Commit(folder_ / "taken.csv", Existing::Keep));
  EXPECT_FALSE(file.Commit(folder_ / "folder.csv", Existing::Keep));
  EXPECT_EQ(Bytes(folder_ / "taken.csv"), "edited by hand");
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.csv"));
  EXPECT_TRUE(file.Commit(folder_ / "free.csv", Existing::Keep));
  EXPECT_EQ(Bytes(folder_ / "free.csv"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder.csv", "free.csv", "taken.csv"}));
}

TEST_F(PendingFileTest, ReplacingPutsTheNewFileInTheOldOnesPlace) {
  // Longer than the new content, so that writing over it without cutting it off would leave a
  // visible tail.
  Put(folder_ / "out.csv", "old content, longer than the new");
  PendingFile file(folder_);
  file.Write("new");
  EXPECT_TRUE(file.Commit(folder_ / "out.csv", Existing::Replace));
  EXPECT_EQ(Bytes(folder_ / "out.csv"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
}

TEST_F(PendingFileTest, FailuresNameTheFileAndGiveTheSystemsReason) {
  try {
    PendingFile file(folder_ / "missing");
    ADD_FAILURE() << "created in a missing folder";
  } catch (const FileError& error) {
    // Only the folder can be compared: the file name is the temporary one that the constructor
    // made up.
    EXPECT_EQ(error.path().parent_path(), fs::absolute(folder_ / "missing"));
    EXPECT_FALSE(error.reason().empty());
    EXPECT_NE(error.reason().back(), '.');
  }

  PendingFile file(folder_);
  file.Write("bytes");
  const fs::path target = folder_ / "missing" / "out.csv";
  // Both ways of committing use the same object, so the first failure must leave it fit for a
  // second attempt.
  for (const Existing existing : {Existing::Keep, Existing::Replace}) {
    try {
      file.Commit(target, existing);
      ADD_FAILURE() << "named into a missing folder";
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), target);
      EXPECT_EQ(error.reason(), SystemErrorMessage(error.code()));
    }
  }
  EXPECT_EQ(Names().size(), 1u);  // still pending, and removed with the object
}

// What a run in a folder removes of the temporary files there, and what it
// must leave: those of running processes, of other computers and systems,
// and every other file.
TEST_F(PendingFileTest, ARunRemovesOnlyTheTemporaryFilesOfEndedProcessesOfThisComputer) {
  const ChildProcess running(true);
  const ChildProcess ended(false);
  ASSERT_NE(running.id(), 0u);
  ASSERT_NE(ended.id(), 0u);
  // The table below rests on these two states; without them its expectations would mean nothing.
  ASSERT_TRUE(ProcessRunning(running.id()));
  ASSERT_FALSE(ProcessRunning(ended.id()));

  const TemporaryName self = ThisProcessTemporaryName();
  const auto nameOf = [&](ProcessId process, std::uint32_t attempt, std::string computer, std::string system) {
    return FormatTemporaryName({std::move(system), std::move(computer), process, attempt});
  };
  const std::string otherSystem = self.system == "win" ? "posix" : "win";
  // The first two rows are leftovers to remove. The next five each change process, computer or
  // system, and the last four do not have the form of a temporary name at all.
  const struct {
    std::string name;
    bool removed;
  } files[] = {
      {nameOf(ended.id(), 0, self.computer, self.system), true},
      {nameOf(ended.id(), 5, self.computer, self.system), true},
      {nameOf(running.id(), 0, self.computer, self.system), false},
      {nameOf(self.process, 7, self.computer, self.system), false},
      {nameOf(ended.id(), 0, self.computer + "-2", self.system), false},
      {nameOf(ended.id(), 0, "ANOTHER", self.system), false},
      {nameOf(ended.id(), 0, self.computer, otherSystem), false},
      {"result1.csv", false},
      {"~audienceprep-notes.txt", false},
      {"~result-" + std::to_string(ended.id()) + "-0.tmp", false},
      {"out.csv.part-" + std::to_string(ended.id()) + "-0", false},
  };
  for (const auto& file : files) {
    Put(folder_ / PathFromUtf8(file.name), "left");
    // An hour old, so that age protects none of them and the name alone decides.
    fs::last_write_time(folder_ / PathFromUtf8(file.name), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // A file written a moment ago stays whoever named it: its writer may be
  // one of another machine of the same name.
  const std::string fresh = nameOf(ended.id(), 9, self.computer, self.system);
  Put(folder_ / PathFromUtf8(fresh), "being written");

  {
    // The checks follow the whole life of this object, so they do not depend on the step at which
    // it cleans the folder.
    PendingFile run(folder_);
    run.Write("x");
  }
  for (const auto& file : files) {
    EXPECT_EQ(fs::exists(folder_ / PathFromUtf8(file.name)), !file.removed) << file.name;
  }
  EXPECT_TRUE(fs::exists(folder_ / PathFromUtf8(fresh)));
}

#ifdef _WIN32

// Another program holds the new file open without letting it be renamed, as
// an antivirus or an indexer does for a moment after it was written.
class HeldOpen {
 public:
  // Without FILE_SHARE_DELETE in the share mode Windows refuses a rename while this handle is
  // open. FILE_SHARE_WRITE lets the open succeed beside a handle that is writing.
  explicit HeldOpen(const fs::path& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr)) {}
  bool held() const { return static_cast<bool>(file_); }
  void Release() { file_.reset(); }

 private:
  win32::UniqueFile file_;
};

TEST_F(PendingFileTest, ARenameWaitsForAProgramThatLooksIntoTheNewFileForAMoment) {
  for (const Existing existing : {Existing::Keep, Existing::Replace}) {
    const fs::path target = folder_ / (existing == Existing::Keep ? "kept.csv" : "replaced.csv");
    if (existing == Existing::Replace) Put(target, "old");
    PendingFile file(folder_);
    file.Write("complete");
    HeldOpen scanner(file.path());
    ASSERT_TRUE(scanner.held());
    const win32::UniqueHandle committing(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The thread waits for the event first, so that the 200 ms count from just before Commit and
    // not from the start of the thread.
    std::thread release([&] {
      WaitForSingleObject(committing.get(), INFINITE);
      Sleep(200);
      scanner.Release();
    });
    SetEvent(committing.get());
    bool named = false;
    // EXPECT and not ASSERT: leaving the test here would destroy a thread not yet joined, which
    // ends the program.
    EXPECT_NO_THROW(named = file.Commit(target, existing));
    release.join();
    EXPECT_TRUE(named);
    EXPECT_EQ(Bytes(target), "complete");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept.csv", "replaced.csv"}));
}

TEST_F(PendingFileTest, ARenameOfAFileHeldLongerFailsWithTheSystemsReason) {
  PendingFile file(folder_);
  file.Write("complete");
  HeldOpen scanner(file.path());
  ASSERT_TRUE(scanner.held());
  try {
    // Nobody releases the file during this call, so Commit has to give up by itself instead of
    // waiting forever.
    file.Commit(folder_ / "out.csv", Existing::Keep);
    ADD_FAILURE() << "renamed a file held open";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), static_cast<ErrorCode>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(error.path(), folder_ / "out.csv");
    EXPECT_EQ(error.reason(), SystemErrorMessage(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(error.reason().empty());
  }
  scanner.Release();
  EXPECT_FALSE(fs::exists(folder_ / "out.csv"));
  EXPECT_TRUE(file.Commit(folder_ / "out.csv", Existing::Keep));  // free again
}

#endif

}  // namespace
}  // namespace ap::platform
