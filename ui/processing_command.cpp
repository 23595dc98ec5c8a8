#include "processing_command.h"

#include <memory>
#include <utility>

#include "core/scope_exit.h"

namespace ap::ui {

// Text needs no opening: it is read as the conversion starts.
TableSource TextSource(std::function<Text()> read) {
  return [read = std::move(read)](const std::atomic<bool>*) {
    return TableConversion([read](ByteSink& rows, ByteSink& log, const ConversionSettings& settings) {
      const Text text = read();
      ConvertTable(text, rows, log, settings);
    });
  };
}

TableSource TextSource(Text text) {
  // Shared, as a std::function is copied; taken out by the one read of a run.
  return TextSource([given = std::make_shared<Text>(std::move(text))] { return std::exchange(*given, Text()); });
}

bool RunControl::RequestStop() {
  Stage stage = stage_.load();
  do {
    if (stage != Stage::Opening && stage != Stage::Working) return false;
  } while (!stage_.compare_exchange_weak(stage, Stage::Stopping));
  stop_.store(true);
  if (stage == Stage::Opening) {
    stoppedOpening_.store(true);
    CancelOpening();
  }
  return true;
}

bool RunControl::CancelOpening() {
  if (!stoppedOpening_.load()) return false;
  const std::lock_guard lock(openingLock_);
  if (openingThread_) CancelSynchronousIo(openingThread_.get());
  return true;
}

TableConversion RunControl::Open(const TableSource& source) {
  {
    // The thread's own handle, for a stop to cancel its waits with; without
    // one, the stop waits for the disk.
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, THREAD_TERMINATE, FALSE, 0);
    const std::lock_guard lock(openingLock_);
    openingThread_.reset(self);
  }
  TableConversion conversion;
  {
    // No cancel reaches the thread once it is past the opening.
    const ScopeExit opened([this] {
      const std::lock_guard lock(openingLock_);
      openingThread_.reset();
    });
    // A stop from here on finds the handle; one before is seen here.
    if (stop_.load()) throw ConversionStopped();
    try {
      conversion = source(&stop_);
    } catch (...) {
      if (stoppedOpening_.load()) throw ConversionStopped();
      throw;
    }
  }
  Stage opening = Stage::Opening;
  if (!stage_.compare_exchange_strong(opening, Stage::Working)) throw ConversionStopped();
  begun_.store(true);
  if (begun) begun();
  return conversion;
}

void RunControl::BeginNaming() {
  Stage working = Stage::Working;
  if (!stage_.compare_exchange_strong(working, Stage::Naming)) throw ConversionStopped();
}

void RunControl::Report(std::uint64_t done, std::uint64_t total) {
  // Total is stored first and Progress reads done first, so a new count never pairs with an older
  // total.
  total_.store(total);
  done_.store(done);
}

SavedFile ConvertToResultFile(const ProcessingCommand& command, ByteSink& log, RunControl& control) {
  const TableConversion convert = control.Open(command.source);
  PendingResultFile file(command.place.folder());
  convert(file, log,
          {.hash = command.hash,
           .progress = [&control](std::uint64_t done, std::uint64_t total) { control.Report(done, total); },
           .stop = control.stopFlag()});
  control.BeginNaming();
  return SaveResultFile(file, command.place.tickCount());
}

}  // namespace ap::ui
