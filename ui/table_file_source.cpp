#include "table_file_source.h"

#include <commdlg.h>

#include <filesystem>
#include <string>

#include "app_error.h"
#include "core/table_file.h"
#include "core/text_format.h"
#include "core/utf8.h"
#include "platform/native_file.h"
#include "wide_text.h"

namespace ap::ui {

namespace {

// Enough of a file's start to tell a spreadsheet by it.
constexpr std::size_t kStartChecked = 64 * 1024;

// Runs `read`; a file that cannot be read is told of in the user's terms.
template <typename Read>
std::string Reading(const Text& path, Read read) {
  try {
    return read(ToPath(path));
  } catch (const platform::FileError& error) {
    const Text start = u"Cannot read file \"" + path + u"\". ";
    if (error.code() == platform::kIsAFolder) throw AppError(start + u"It is a folder, not a file");
    const Text reason = FromUtf8(error.reason());
    if (platform::HeldByAnotherProgram(error.code())) throw AppError(start + u"Another program holds it open: " + reason);
    throw AppError(start + reason);
  }
}

// Why the file is no table to read, in the user's words.
Text Refusal(const Text& path, const TableFileError& error) {
  const Text name = ToText(ToPath(path).filename().native());
  if (error.reason() == TableFileError::Reason::Spreadsheet) {
    return SpreadsheetFileMessage(name, u"Обработать таблицу из буфера обмена");
  }
  return Concat(u"Файл \"", name, u"\" не прочитан: текст повреждён (", EncodingLabel(error.encoding()), u"), строка ",
                error.line(), u", байт ", error.offset(), u". Сохраните таблицу заново как CSV в UTF-8 или в Windows-1251");
}

TableFormat FormatOf(const Text& path, std::string_view bytes) {
  try {
    return DetectTableFormat(bytes);
  } catch (const TableFileError& error) {
    throw AppError(Refusal(path, error));
  }
}

// What can be told from the file's start, before the run begins and the log
// is cleared: the file is there and may be read, and is no spreadsheet.
// Damaged text shows only in the whole file.
void CheckStart(const Text& path) {
  const std::string start = Reading(path, [](const auto& file) { return platform::ReadFileStart(file, kStartChecked); });
  try {
    DetectTableFormat(start);
  } catch (const TableFileError& error) {
    if (error.reason() == TableFileError::Reason::Spreadsheet) throw AppError(Refusal(path, error));
    // A start cut inside a character looks damaged: the whole file tells.
  }
}

void WriteLogLine(ByteSink& log, TextView line) { log.Write(ToUtf8(line) + "\n"); }

}  // namespace

// Every step that may wait on a disk (a network share, a drive gone, a file
// an antivirus holds) is the run's, none the window's. A stop before the run
// has begun cancels the check's wait (RunControl::Open); the whole file's
// read looks at the stop between its pieces.
TableSource FileSource(Text given) {
  return [given = std::move(given)] {
    const Text path = FromPath(platform::AbsolutePath(ToPath(given)));
    CheckStart(path);
    return TableConversion([path](ByteSink& rows, ByteSink& log, const ConversionSettings& settings) {
      const std::string bytes =
          Reading(path, [&settings](const auto& file) { return platform::ReadWholeFile(file, settings.stop); });
      const TableFormat format = FormatOf(path, bytes);
      WriteLogLine(log, FileLogLine(path, format));
      ConvertTableFile(bytes, format, rows, log, settings);
    });
  };
}

Text ChooseTableFile(HWND owner) {
  std::wstring path(32768, L'\0');  // room for a long path
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = L"Таблицы (*.csv, *.txt, *.tsv)\0*.csv;*.txt;*.tsv\0Все файлы (*.*)\0*.*\0";
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = L"Открыть файл таблицы";
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return {};
  return ToText(std::wstring_view(path.c_str()));
}

}  // namespace ap::ui
