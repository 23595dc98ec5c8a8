// The processing command: one run from the input to the saved result file
// opened in Notepad, with the conversion's lines in the log area. The steps
// that need no window (reading the input, converting it, naming the file)
// are here and run on a thread of their own (ProcessingRunner), so that the
// window answers meanwhile; the others run on the window's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/byte_sink.h"
#include "core/parallel_conversion.h"
#include "core/sha256.h"
#include "core/text.h"
#include "platform/win32_handles.h"
#include "result_file_io.h"

namespace ap::ui {

// Where a run saves and opens its result; tests point these elsewhere.
// `folder` and `tickCount` are asked on the run's thread, `open` on the window's.
struct ResultFilePlace {
  std::function<Text()> folder = ExecutableFolder;
  std::function<std::uint32_t()> tickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };
  std::function<void(const Text& path)> open = OpenResultFile;
};

// A table's conversion, on the run's thread: it reads the table and converts
// it into the sinks with the settings given (which carry the progress and
// the stop).
using TableConversion = std::function<void(ByteSink& rows, ByteSink& log, const ConversionSettings& settings)>;

// Where a run's table comes from: the input area's text, the clipboard's, a
// file. Opening it is the run's first step, on the run's thread, for it may
// wait on a disk (a file is found and checked) or take a while (a workbook's
// sheets are told); it gives the conversion. A table refused there (an
// AppError) ends the run before it began: the log stays as it was. What
// takes a while looks at `stop` and ends with ConversionStopped.
using TableSource = std::function<TableConversion(const std::atomic<bool>* stop)>;

// A table of text, read when the run starts; its memory goes before the
// file is named.
TableSource TextSource(std::function<Text()> read);
// A table of text read already (on the window's thread: the input area).
TableSource TextSource(Text text);

struct ProcessingCommand {
  TableSource source;
  ResultFilePlace place;
  const Sha256* hash = nullptr;  // phones and e-mails hashed with it, when given
};

// How far a run is: `done` of `total` units of its input; `total` is 0
// while that is not known (the input is being read).
struct RunProgress {
  std::uint64_t done = 0, total = 0;
};

// What the two threads of a run share: a request to stop, whether the run
// has begun (its table is open: the log is cleared for it), the point from
// which a stop comes too late (the file is being named: the run then ends
// as a run that was not stopped), and how far the conversion is.
class RunControl {
 public:
  // From any thread. False when it changes nothing: a stop was asked
  // already, or the file is being named. A stop before the run has begun
  // also cancels what the run's thread waits for as it opens the table (a
  // file on a share gone dead): the run ends as stopped, not when the disk
  // answers.
  bool RequestStop();
  // From any thread, after such a stop: cancels the opening's wait again,
  // should it have begun after the stop's cancel. True when the stop came
  // before the run began: until the run's thread is done, a wait of its
  // opening may still need the cancel.
  bool CancelOpening();
  // On the run's thread: opens the table (the source's step), then the run
  // begins and `begun` is called. Throws ConversionStopped when a stop came
  // first, or came while the table was opened and the opening failed (the
  // stop's cancel makes it fail); the source's error otherwise.
  TableConversion Open(const TableSource& source);
  bool Begun() const { return begun_.load(); }
  std::function<void()> begun;  // on the run's thread
  // On the run's thread, before the file is named: throws ConversionStopped
  // when a stop came first; from here on, stops come too late.
  void BeginNaming();

  const std::atomic<bool>* stopFlag() const { return &stop_; }
  void Report(std::uint64_t done, std::uint64_t total);
  RunProgress Progress() const { return {done_.load(), total_.load()}; }

 private:
  enum class Stage { Opening, Working, Stopping, Naming };
  std::atomic<Stage> stage_{Stage::Opening};
  std::atomic<bool> stop_{false};  // what the conversion looks at
  std::atomic<bool> begun_{false};
  std::atomic<bool> stoppedOpening_{false};  // the stop came before the run began
  std::mutex openingLock_;
  win32::UniqueHandle openingThread_;  // the run's thread, while it opens the table
  std::atomic<std::uint64_t> done_{0}, total_{0};
};

// The run's own steps: opens the table, then reads and converts it straight
// into a new result file, its log lines into `log`, then names the file
// after the tick count read then. Throws ConversionStopped when a stop came
// before the naming; any error goes on to the caller. Either way no file is
// left behind.
SavedFile ConvertToResultFile(const ProcessingCommand& command, ByteSink& log, RunControl& control);

}  // namespace ap::ui
