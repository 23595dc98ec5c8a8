// Failures of the system as the user is told of them: the system's own
// description of its error code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace ap::platform {

// GetLastError's code on Windows, errno's elsewhere.
using ErrorCode = std::uint32_t;

ErrorCode LastError();

// The system's description of an error code in UTF-8, without trailing
// blanks, line breaks and full stops, ready to follow a message's colon.
std::string SystemErrorMessage(ErrorCode code);

// A file operation that failed: which file, and the system's code.
class FileError : public std::runtime_error {
 public:
  FileError(std::filesystem::path path, ErrorCode code)
      : std::runtime_error(SystemErrorMessage(code)), path_(std::move(path)), code_(code) {}
  const std::filesystem::path& path() const { return path_; }
  ErrorCode code() const { return code_; }
  std::string reason() const { return what(); }

 private:
  std::filesystem::path path_;
  ErrorCode code_;
};

}  // namespace ap::platform
