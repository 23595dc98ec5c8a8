#include "native_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <utility>
#include <vector>

#include "core/background_job.h"
#include "core/parallel_conversion.h"
#include "core/scope_exit.h"

namespace ap::platform {

std::unique_ptr<NativeFile> NativeFile::CreateNew(const std::filesystem::path& path, ErrorCode& error) {
  // O_EXCL makes the test for the name and the creation one step, so two processes cannot both get
  // the same file. A taken name fails with EEXIST, which NameTaken looks for.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = LastError();
    return nullptr;
  }
  return std::unique_ptr<NativeFile>(new NativeFile(path, fd));
}

NativeFile::~NativeFile() {
  if (handle_ >= 0) ::close(handle_);
}

void NativeFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so a full disk is reported in its place.
    if (written <= 0) throw FileError(path_, written < 0 ? LastError() : ENOSPC);
    // The system may take less than it was offered: if 4 of 10 bytes went out, the next round
    // offers the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void NativeFile::Sync() {
  // EINVAL: a file that does not sync.
  if (::fsync(handle_) != 0 && errno != EINVAL) throw FileError(path_, LastError());
}

void NativeFile::Close() {
  // Marked closed before the result is known: if this throws, the destructor must not close the
  // number again, as another thread may have been given it meanwhile.
  const int fd = std::exchange(handle_, -1);
  if (::close(fd) != 0 && errno != EINTR) throw FileError(path_, LastError());
}

bool NameTaken(ErrorCode error) { return error == EEXIST; }

const ErrorCode kIsAFolder = EISDIR;

bool HeldByAnotherProgram(ErrorCode) { return false; }  // files here lock no reader out

namespace {

// Fresh memory costs a page fault a page, which for a large file costs more
// than copying the file out of the system's cache. While the file is read
// into `room` on this thread, other cores fault its pages in ahead of the
// reading, a few megabytes at a time from the start: a page that the reading
// reaches first is simply faulted by it. The room's bytes are not touched.
class PagesMadeReady {
 public:
  PagesMadeReady(const char* room, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t kLeast = std::size_t{16} << 20;  // below this the threads cost more than they spare
    // One a core, the reading's own included (faulting pages in from the
    // kernel costs less than a fault a page, even on one core); more than
    // four fight over the process's page tables.
    constexpr unsigned kMostHelpers = 4;
    const unsigned helpers = std::min(kMostHelpers, UsableCores());
    if (size < kLeast) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    begin_ = (reinterpret_cast<std::uintptr_t>(room) + page - 1) & ~(page - 1);
    end_ = (reinterpret_cast<std::uintptr_t>(room) + size) & ~(page - 1);
    for (unsigned k = 0; k < helpers; ++k) helpers_.push_back(StartJob([this] { Help(); }));
#else
    (void)room, (void)size;
#endif
  }
  ~PagesMadeReady() { Stop(); }
  // Ends the helpers' work: before the room moves, and once the file is read.
  void Stop() {
    done_ = true;
    for (std::future<void>& helper : helpers_) helper.wait();
    helpers_.clear();
  }
  PagesMadeReady(const PagesMadeReady&) = delete;
  PagesMadeReady& operator=(const PagesMadeReady&) = delete;

 private:
#ifdef MADV_POPULATE_WRITE
  void Help() {
    constexpr std::uintptr_t kChunk = std::uintptr_t{4} << 20;
    for (std::uintptr_t from; !done_ && (from = begin_ + next_.fetch_add(kChunk)) < end_;) {
      // An old kernel that knows no such advice says so; the reading faults the pages then.
      if (::madvise(reinterpret_cast<void*>(from), std::min(kChunk, end_ - from), MADV_POPULATE_WRITE) != 0) return;
    }
  }
#endif
  std::uintptr_t begin_ = 0, end_ = 0;
  std::atomic<std::uintptr_t> next_{0};
  std::atomic<bool> done_{false};
  std::vector<std::future<void>> helpers_;
};

std::string ReadUpTo(const std::filesystem::path& path, std::size_t most, const std::atomic<bool>* stop) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(path, LastError());
  const ScopeExit close([fd] { ::close(fd); });
  struct stat status;
  if (::fstat(fd, &status) != 0) throw FileError(path, LastError());
  if (S_ISDIR(status.st_mode)) throw FileError(path, kIsAFolder);
  std::string bytes;
  if (S_ISREG(status.st_mode)) bytes.reserve(std::min(static_cast<std::size_t>(status.st_size), most));
  PagesMadeReady ready(bytes.data(), bytes.capacity());
  char buffer[1 << 16];
  while (bytes.size() < most) {
    if (stop != nullptr && stop->load()) throw ConversionStopped();
    const ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, most - bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw FileError(path, LastError());
    if (count == 0) break;
    if (bytes.size() + static_cast<std::size_t>(count) > bytes.capacity()) ready.Stop();  // a file grown since
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path, const std::atomic<bool>* stop) {
  return ReadUpTo(path, std::string().max_size(), stop);
}

std::string ReadFileStart(const std::filesystem::path& path, std::size_t most) { return ReadUpTo(path, most, nullptr); }

namespace {

// Renames without replacing: by renameat2 where the file system takes it,
// else by a second link that fails on a taken name.
int RenameWithoutReplacing(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // These codes say that the call or its flag is not supported here, so the link is tried. Any
  // other, EEXIST among them, is the real answer and stays in errno for RenameFile.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

RenameResult RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
  const int status = replace ? std::rename(from.c_str(), to.c_str()) : RenameWithoutReplacing(from.c_str(), to.c_str());
  if (status == 0) return {RenameOutcome::Done, 0};
  const ErrorCode error = LastError();
  // Only a rename that must not replace reports NameTaken, which Commit turns into false; Failed
  // makes it throw.
  return {!replace && error == EEXIST ? RenameOutcome::NameTaken : RenameOutcome::Failed, error};
}

void RemoveFile(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute =
      path.empty() ? std::filesystem::current_path(error) : std::filesystem::absolute(path, error);
  return error ? path : absolute;
}

std::vector<std::string> NamesInFolder(const std::filesystem::path& folder, std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code error;
  // Given an error code, the iterator does not throw: a failure ends the loop, and the names found
  // so far are returned.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.starts_with(prefix)) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace ap::platform
