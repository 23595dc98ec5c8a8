#include "processing_command.h"

#include "core/parallel_conversion.h"
#include "core/scope_exit.h"

namespace ap::ui {

void RunProcessingCommand(const ProcessingCommand& command) {
  LogView& log = command.log;
  log.Clear();
  EnableWindow(command.inputArea, FALSE);
  const ScopeExit enableAgain([&] { EnableWindow(command.inputArea, TRUE); });
  // What was written into the log comes into sight however the run ends.
  const ScopeExit showLog([&] { log.ShowEnd(); });
  Text input = command.readInput();
  PendingResultFile file(command.place.folder());
  ConvertTable(input, file, log.lines(), {.hash = command.hash});
  input = Text();  // its memory is let go before the file is named
  const SavedFile saved = SaveResultFile(file, command.place.tickCount());
  log.AddLines({u"Таблица сохранена в файл " + saved.path, u"Открываем файл"});
  command.place.open(saved.path);
}

}  // namespace ap::ui
