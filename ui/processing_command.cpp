#include "processing_command.h"

#include "core/parallel_conversion.h"
#include "form.h"

namespace ap::ui {

namespace {

// Brings what was written into the log into sight however the run ends.
class ShowLogAtEnd {
 public:
  explicit ShowLogAtEnd(LogView& log) : log_(log) {}
  ~ShowLogAtEnd() { log_.ShowEnd(); }
  ShowLogAtEnd(const ShowLogAtEnd&) = delete;
  ShowLogAtEnd& operator=(const ShowLogAtEnd&) = delete;

 private:
  LogView& log_;
};

}  // namespace

void RunProcessingCommand(const ProcessingCommand& command) {
  LogView& log = command.log;
  log.Clear();
  const ScopedDisable inputDisabled(command.inputArea);
  const ShowLogAtEnd showLog(log);
  Text input = command.readInput();
  PendingResultFile file(command.place.folder());
  ConvertTable(input, file, log.lines(), {.hash = command.hash});
  input = Text();  // its memory is let go before the file is named
  const SavedFile saved = SaveResultFile(file, command.place.tickCount());
  log.AddLines({u"Таблица сохранена в файл " + saved.path, u"Открываем файл"});
  command.place.open(saved.path);
}

}  // namespace ap::ui
