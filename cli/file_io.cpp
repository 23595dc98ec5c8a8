#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace ap::cli {

namespace fs = std::filesystem;

namespace {

fs::path PathFromUtf8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::FILE* OpenFile(const fs::path& path, bool forWriting) {
#ifdef _WIN32
  return _wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
}

// Creates the file only when no file of that name exists; -1 with errno otherwise.
int CreateExclusively(const fs::path& path) {
#ifdef _WIN32
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

void CloseDescriptor(int fd) {
#ifdef _WIN32
  _close(fd);
#else
  ::close(fd);
#endif
}

std::FILE* StreamOf(int fd) {
#ifdef _WIN32
  return _fdopen(fd, "wb");
#else
  return ::fdopen(fd, "wb");
#endif
}

// Asks the system to put the written bytes on the disk before the file is renamed.
bool SyncToDisk(std::FILE* file) {
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return ::fsync(fileno(file)) == 0 || errno == EINVAL;  // EINVAL: not a file that syncs
#endif
}

// Moves the finished file over the target, replacing it in one step. Returns an
// error text, empty on success.
std::string ReplaceFile(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  return std::system_category().message(static_cast<int>(GetLastError()));
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return std::strerror(errno);
#endif
}

unsigned long ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  const fs::path file = PathFromUtf8(path);
  std::error_code ec;
  if (fs::is_directory(file, ec)) throw IoError("cannot read " + Quoted(path) + ": it is a folder, not a file");

  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(OpenFile(file, false), std::fclose);
  if (!stream) throw IoError("cannot read " + Quoted(path) + ": " + std::strerror(errno));

  std::string bytes;
  const auto size = fs::file_size(file, ec);
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0) bytes.append(buffer, count);
  if (std::ferror(stream.get())) throw IoError("cannot read " + Quoted(path) + ": " + std::strerror(errno));
  return bytes;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const fs::path target = PathFromUtf8(path_);
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) throw IoError("cannot write " + Quoted(path_) + ": it is a folder");

  if (fs::exists(status) && !fs::is_regular_file(status)) {
    file_ = OpenFile(target, true);
    if (file_ == nullptr) Fail(errno);
    return;
  }

  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path part = target;
    part += ".part-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
    const int fd = CreateExclusively(part);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) Fail(errno);
    file_ = StreamOf(fd);
    if (file_ == nullptr) {
      const int error = errno;
      CloseDescriptor(fd);
      fs::remove(part, ec);
      Fail(error);
    }
    const std::u8string partUtf8 = part.u8string();
    partPath_.assign(partUtf8.begin(), partUtf8.end());
    return;
  }
  Fail(EEXIST);
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!partPath_.empty()) {
    std::error_code ignored;
    fs::remove(PathFromUtf8(partPath_), ignored);
  }
}

void OutputFile::Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno);
}

void OutputFile::Commit() {
  if (std::fflush(file_) != 0) Fail(errno);
  if (!partPath_.empty() && !SyncToDisk(file_)) Fail(errno);
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) Fail(errno);
  if (partPath_.empty()) return;

  const std::string error = ReplaceFile(PathFromUtf8(partPath_), PathFromUtf8(path_));
  if (!error.empty()) throw IoError("cannot write " + Quoted(path_) + ": " + error);
  partPath_.clear();
}

void OutputFile::Fail(int error) const {
  throw IoError("cannot write " + Quoted(path_) + ": " + std::strerror(error));
}

}  // namespace ap::cli
