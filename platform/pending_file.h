// The one way this program writes a file: under a temporary name in the
// file's folder, given its name only when it is complete. No file ever
// carries that name half-written, and a run that fails leaves nothing behind.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/byte_sink.h"
#include "system_error.h"

namespace ap::platform {

class NativeFile;

enum class Existing {
  Keep,     // a file of the name stays as it is; the pending file is not named
  Replace,  // the new file takes the old one's place in one step
};

class PendingFile final : public ByteSink {
 public:
  // Creates a file of a temporary name (temporary_name.h) in the folder,
  // after removing there the temporary files that ended processes of this
  // computer left. Throws FileError with the temporary file's path.
  explicit PendingFile(const std::filesystem::path& folder);
  // Removes the file unless it was named.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Throws FileError with the temporary file's path.
  void Write(std::string_view bytes) override;

  // Closes the file and gives it its name, a path in the same folder.
  // Replacing, the bytes are first put on the disk, so that a crash cannot
  // leave an empty file where the old one was. Keeping, a taken name gives
  // false, and the file may be given another. A sharing violation (an
  // antivirus or an indexer looking into the new file) is tried again for up
  // to a second. Throws FileError: the temporary file's path when closing
  // failed, the target's when renaming did.
  bool Commit(const std::filesystem::path& target, Existing existing);

  // The temporary file's path, while it has one.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::unique_ptr<NativeFile> file_;  // open until Commit closes it
  bool named_ = false;
};

// Removes, in the folder, the temporary files of this program that processes
// of this computer and this kind of system left when they ended; never one of
// a running process or of another computer. Any failure is passed over.
void RemoveLeftTemporaryFiles(const std::filesystem::path& folder) noexcept;

}  // namespace ap::platform
