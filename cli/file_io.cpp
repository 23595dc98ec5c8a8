/*
 * Reads inputs and writes results, turning platform and C library failures into IoError with the
 * quoted path and the cause. OutputFile picks one of two routes when constructed, a pending file
 * or a directly opened device, and Write and Commit follow that choice. Commit ends the output and
 * is called once, after the last Write.
 */
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/native_file.h"
#include "platform/utf8_path.h"

namespace ap::cli {

namespace fs = std::filesystem;
using platform::PathFromUtf8;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Binary mode keeps line ends as given; text mode on Windows would write "\n" as "\r\n".
std::FILE* OpenFile(const fs::path& path, bool forWriting) {
#ifdef _WIN32
  return _wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  try {
    return platform::ReadWholeFile(PathFromUtf8(path));
  } catch (const platform::FileError& error) {
    if (error.code() == platform::kIsAFolder) throw IoError("cannot read " + Quoted(path) + ": it is a folder, not a file");
    throw IoError("cannot read " + Quoted(path) + ": " + error.reason());
  }
}

template <typename Step>
void OutputFile::OfPendingFile(Step step) const {
  try {
    step();
  } catch (const platform::FileError& error) {
    Fail(error.reason());
  }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const fs::path target = PathFromUtf8(path_);
  std::error_code ec;
  // The error_code overload keeps a missing target from throwing: it is simply a new file and
  // takes the pending route.
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) throw IoError("cannot write " + Quoted(path_) + ": it is a folder");

  if (fs::exists(status) && !fs::is_regular_file(status)) {
    device_ = OpenFile(target, true);
    // A throw here skips the destructor, but no stream is open yet.
    if (device_ == nullptr) Fail(std::strerror(errno));
    return;
  }
  OfPendingFile([&] { pending_.emplace(target.parent_path()); });
}

OutputFile::~OutputFile() {
  // Closes a device that was never committed, with the result ignored because a destructor should
  // not throw.
  if (device_ != nullptr) std::fclose(device_);
}

void OutputFile::Write(std::string_view bytes) {
  if (pending_) return OfPendingFile([&] { pending_->Write(bytes); });
  if (std::fwrite(bytes.data(), 1, bytes.size(), device_) != bytes.size()) Fail(std::strerror(errno));
}

void OutputFile::Commit() {
  if (pending_) return OfPendingFile([&] { pending_->Commit(PathFromUtf8(path_), platform::Existing::Replace); });
  // Buffered bytes may fail only now, so both flush and close are checked. The flush's errno is
  // saved because fclose can overwrite it.
  const bool flushed = std::fflush(device_) == 0;
  const int error = errno;
  // Cleared before any throw, so that the destructor does not close the stream a second time.
  const bool closed = std::fclose(std::exchange(device_, nullptr)) == 0;
  if (!flushed || !closed) Fail(std::strerror(flushed ? errno : error));
}

void OutputFile::Fail(const std::string& reason) const {
  throw IoError("cannot write " + Quoted(path_) + ": " + reason);
}

}  // namespace ap::cli
