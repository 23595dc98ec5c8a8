#include "processing_command.h"

#include <memory>
#include <utility>

namespace ap::ui {

// Text needs no opening: it is read as the conversion starts.
TableSource TextSource(std::function<Text()> read) {
  return [read = std::move(read)] {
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
  Stage working = Stage::Working;
  if (!stage_.compare_exchange_strong(working, Stage::Stopping)) return false;
  stop_.store(true);
  return true;
}

void RunControl::Begin() {
  if (stop_.load()) throw ConversionStopped();
  begun_.store(true);
  if (begun) begun();
}

void RunControl::BeginNaming() {
  Stage working = Stage::Working;
  if (!stage_.compare_exchange_strong(working, Stage::Naming)) throw ConversionStopped();
}

void RunControl::Report(std::uint64_t done, std::uint64_t total) {
  total_.store(total);
  done_.store(done);
}

SavedFile ConvertToResultFile(const ProcessingCommand& command, ByteSink& log, RunControl& control) {
  const TableConversion convert = command.source();
  control.Begin();
  PendingResultFile file(command.place.folder());
  convert(file, log,
                 {.hash = command.hash,
                  .progress = [&control](std::uint64_t done, std::uint64_t total) { control.Report(done, total); },
                  .stop = control.stopFlag()});
  control.BeginNaming();
  return SaveResultFile(file, command.place.tickCount());
}

}  // namespace ap::ui
