#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/utf8_path.h"

namespace ap::cli {

namespace fs = std::filesystem;
using platform::PathFromUtf8;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::FILE* OpenFile(const fs::path& path, bool forWriting) {
#ifdef _WIN32
  return _wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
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
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) throw IoError("cannot write " + Quoted(path_) + ": it is a folder");

  if (fs::exists(status) && !fs::is_regular_file(status)) {
    device_ = OpenFile(target, true);
    if (device_ == nullptr) Fail(std::strerror(errno));
    return;
  }
  OfPendingFile([&] { pending_.emplace(target.parent_path()); });
}

OutputFile::~OutputFile() {
  if (device_ != nullptr) std::fclose(device_);
}

void OutputFile::Write(std::string_view bytes) {
  if (pending_) return OfPendingFile([&] { pending_->Write(bytes); });
  if (std::fwrite(bytes.data(), 1, bytes.size(), device_) != bytes.size()) Fail(std::strerror(errno));
}

void OutputFile::Commit() {
  if (pending_) return OfPendingFile([&] { pending_->Commit(PathFromUtf8(path_), platform::Existing::Replace); });
  const bool flushed = std::fflush(device_) == 0;
  const int error = errno;
  const bool closed = std::fclose(std::exchange(device_, nullptr)) == 0;
  if (!flushed || !closed) Fail(std::strerror(flushed ? errno : error));
}

void OutputFile::Fail(const std::string& reason) const {
  throw IoError("cannot write " + Quoted(path_) + ": " + reason);
}

}  // namespace ap::cli
