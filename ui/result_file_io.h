// Where the result file goes, writing it, and opening it in Notepad.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/byte_sink.h"
#include "core/text.h"
#include "platform/pending_file.h"

namespace ap::ui {

struct SavedFile {
  Text path;  // the folder followed by the name
  Text name;
};

// The running executable's folder, with its closing separator; paths of any length.
Text ExecutableFolder();

// The result file of a run while it is written: a pending file in the folder
// (platform/pending_file.h), which SaveResultFile gives its result name once
// it is complete. So no file ever carries a result name half-written, and a
// run that fails leaves nothing behind.
class PendingResultFile final : public ByteSink {
 public:
  // When no file can be created in the folder, the bytes written go nowhere
  // and SaveResultFile reports why, under the result's name.
  explicit PendingResultFile(Text folder);

  // Throws AppError when a write fails ("Cannot write file in folder ...").
  void Write(std::string_view bytes) override;

 private:
  friend SavedFile SaveResultFile(PendingResultFile& file, std::uint32_t tickCount);

  Text folder_;
  std::optional<platform::PendingFile> file_;
  platform::ErrorCode createError_ = ERROR_SUCCESS;
};

// Gives the written file its name, "result%d.csv" after the tick count, in
// its folder. An existing file is never replaced: when the name is taken, the
// count goes up by one until a name is free. Throws AppError when the file
// could not be created or named ("Cannot create file ...", with the result's
// path), or closing it failed to write its last bytes ("Cannot write file in
// folder ...", as a failed write: the file has no result name yet).
SavedFile SaveResultFile(PendingResultFile& file, std::uint32_t tickCount);

// Starts Notepad on the file; whether it started is not examined.
void OpenResultFile(const Text& path);

}  // namespace ap::ui
