// Where the result file goes, writing it, and opening it in Notepad.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace ap::ui {

struct SavedFile {
  Text path;  // the folder followed by the name
  Text name;
};

// The running executable's folder, with its closing separator; paths of any length.
Text ExecutableFolder();

// Writes the rows as "result%d.csv" in the folder. An existing file is never
// replaced: when the name is taken, the count goes up by one until a name is
// free. Throws AppError when the file cannot be created or written.
SavedFile SaveResultFile(const StringList& rows, const Text& folder, std::uint32_t tickCount);

// Starts Notepad on the file; whether it started is not examined.
void OpenResultFile(const Text& path);

}  // namespace ap::ui
