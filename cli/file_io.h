// Files for the converter: a whole input read at once, and an output file that
// appears complete or not at all. Paths are UTF-8.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/byte_sink.h"
#include "platform/pending_file.h"

namespace ap::cli {

// A failure to read or write; the message names the file and the cause.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::string& path);

// Writes a pending file in the target's folder and puts it in the target's
// place only on Commit, so that a failed run leaves no partial file and an
// existing file untouched. Devices and pipes (which cannot be replaced) are
// written directly.
class OutputFile final : public ByteSink {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) override;
  void Commit();

 private:
  [[noreturn]] void Fail(const std::string& reason) const;
  // Runs a step of the pending file, its failure told as this file's.
  template <typename Step>
  void OfPendingFile(Step step) const;

  std::string path_;
  std::optional<platform::PendingFile> pending_;  // a file of its own to write
  std::FILE* device_ = nullptr;                   // else the device or pipe itself
};

}  // namespace ap::cli
