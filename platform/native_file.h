// The system's file operations that a pending file is made of: Win32 on
// Windows, POSIX elsewhere. Paths are absolute; on Windows they may be longer
// than MAX_PATH.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system_error.h"

#ifdef _WIN32
#include "win32_handles.h"
#endif

namespace ap::platform {

// A new file open for writing, that others may only read meanwhile; closed
// with the object.
class NativeFile {
 public:
  // Creates the file only when no file of that name exists; nullptr and the
  // system's code when it cannot.
  static std::unique_ptr<NativeFile> CreateNew(const std::filesystem::path& path, ErrorCode& error);
  ~NativeFile();
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  // Each throws FileError naming the file.
  void Write(std::string_view bytes);
  void Sync();  // the bytes written are on the disk when it returns
  void Close();

 private:
#ifdef _WIN32
  using Handle = win32::UniqueFile;
#else
  using Handle = int;  // a descriptor, -1 once closed
#endif
  NativeFile(std::filesystem::path path, Handle handle) : path_(std::move(path)), handle_(std::move(handle)) {}

  std::filesystem::path path_;
  Handle handle_;
};

// The path as the system resolves it against the current folder, without
// asking the disk (on Windows device paths stay as they are); the current
// folder for an empty path; as given when it cannot be resolved.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// Whether CreateNew failed because the name is taken.
bool NameTaken(ErrorCode error);

enum class RenameOutcome {
  Done,
  NameTaken,         // without replacing: a file or folder has that name
  SharingViolation,  // another program has one of the files open (Windows)
  Failed,
};
struct RenameResult {
  RenameOutcome outcome;
  ErrorCode error;
};

// Renames a closed file within its folder. With `replace` an existing file of
// the new name is replaced in one step; without, it stays as it is.
RenameResult RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

void RemoveFile(const std::filesystem::path& path) noexcept;

// The whole of an existing file, read while other programs may go on
// reading, writing or deleting it. Throws FileError: with kIsAFolder for a
// folder, with a code that HeldByAnotherProgram knows when another program
// keeps it from being read, with the system's code otherwise.
// With `stop`, the reading ends with ConversionStopped once it turns true.
std::string ReadWholeFile(const std::filesystem::path& path, const std::atomic<bool>* stop = nullptr);
// At most the first `most` bytes of the file, with the same errors.
std::string ReadFileStart(const std::filesystem::path& path, std::size_t most);
extern const ErrorCode kIsAFolder;
bool HeldByAnotherProgram(ErrorCode error);

// The names (in UTF-8) of the entries of a folder that start with `prefix`;
// none when the folder cannot be read.
std::vector<std::string> NamesInFolder(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace ap::platform
