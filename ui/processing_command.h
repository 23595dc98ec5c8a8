// The processing command: one run from the input text to the saved result
// file opened in Notepad, with the conversion's lines in the log area.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "core/sha256.h"
#include "core/text.h"
#include "log_view.h"
#include "result_file_io.h"

namespace ap::ui {

// Where a run saves and opens its result; tests point these elsewhere.
struct ResultFilePlace {
  std::function<Text()> folder = ExecutableFolder;
  std::function<std::uint32_t()> tickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };
  std::function<void(const Text& path)> open = OpenResultFile;
};

struct ProcessingCommand {
  LogView& log;
  HWND inputArea;                   // disabled while the run lasts
  std::function<Text()> readInput;  // the table, read once
  const ResultFilePlace& place;
  const Sha256* hash = nullptr;     // phones and e-mails hashed with it, when given
};

// Clears the log, reads the input, converts it on every core straight into a
// new result file, names the file after the tick count read then, logs where
// it went and opens it. The input area is enabled again however the run ends;
// an error goes on to the caller, the log keeping what was written before it
// and no file left behind.
void RunProcessingCommand(const ProcessingCommand& command);

}  // namespace ap::ui
