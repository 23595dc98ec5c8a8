#include "table_file_source.h"

#include <commdlg.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app_error.h"
#include "core/file_kind.h"
#include "core/input_file.h"
#include "core/table_file.h"
#include "core/text_format.h"
#include "core/utf8.h"
#include "platform/native_file.h"
#include "wide_text.h"

namespace ap::ui {

namespace {

// Enough of a file's start to tell what kind of file it is.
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
  switch (error.reason()) {
    case TableFileError::Reason::Spreadsheet: return SpreadsheetFileMessage(name, u"Обработать таблицу из буфера обмена");
    case TableFileError::Reason::DamagedText:
      return Concat(u"Файл \"", name, u"\" не прочитан: текст повреждён (", EncodingLabel(error.encoding()), u"), строка ",
                    error.line(), u", байт ", error.offset(), u". Сохраните таблицу заново как CSV в UTF-8 или в Windows-1251");
    default: return WorkbookRefusalMessage(name, error);
  }
}

// A file read whole and told what it is (InputFile reads the bytes it is given).
struct OpenedFile {
  explicit OpenedFile(std::string read) : bytes(std::move(read)) {}
  std::string bytes;
  std::optional<InputFile> input;
};

std::shared_ptr<OpenedFile> OpenWhole(const Text& path, const std::atomic<bool>* stop) {
  auto opened = std::make_shared<OpenedFile>(Reading(path, [stop](const auto& file) { return platform::ReadWholeFile(file, stop); }));
  try {
    opened->input.emplace(opened->bytes, InputOptions{.stop = stop});
  } catch (const TableFileError& error) {
    throw AppError(Refusal(path, error));
  }
  return opened;
}

// What can be told before the run begins and the log is cleared: the file is
// there and may be read, and it is no file refused. A workbook is read whole
// for it (what a ZIP archive or Compound File holds only its whole bytes
// tell), and taken on as it is; damaged text shows only in the whole file.
std::shared_ptr<OpenedFile> CheckStart(const Text& path, const std::atomic<bool>* stop) {
  const std::string start = Reading(path, [](const auto& file) { return platform::ReadFileStart(file, kStartChecked); });
  if (ToldOnlyWhole(start)) return OpenWhole(path, stop);
  try {
    DetectFileKind(start);
  } catch (const TableFileError& error) {
    throw AppError(Refusal(path, error));
  }
  return nullptr;
}

void WriteLogLine(ByteSink& log, TextView line) { log.Write(ToUtf8(line) + "\n"); }

}  // namespace

// Every step that may wait on a disk (a network share, a drive gone, a file
// an antivirus holds) is the run's, none the window's. A stop before the run
// has begun cancels the check's wait (RunControl::Open); the whole file's
// read and a workbook's opening look at the stop between their pieces.
TableSource FileSource(Text given) {
  return [given = std::move(given)](const std::atomic<bool>* stop) {
    const Text path = FromPath(platform::AbsolutePath(ToPath(given)));
    const std::shared_ptr<OpenedFile> checked = CheckStart(path, stop);
    return TableConversion([path, checked](ByteSink& rows, ByteSink& log, const ConversionSettings& settings) {
      const std::shared_ptr<OpenedFile> file = checked ? checked : OpenWhole(path, settings.stop);
      WriteLogLine(log, file->input->FileLine(path));
      if (const std::optional<Text> others = file->input->OtherSheetsLine()) WriteLogLine(log, *others);
      try {
        file->input->Convert(rows, log, settings);
      } catch (const TableFileError& error) {
        throw AppError(Refusal(path, error));  // a workbook damaged past its start
      }
    });
  };
}

Text ChooseTableFile(HWND owner) {
  std::wstring path(32768, L'\0');  // room for a long path
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter =
      L"Таблицы, книги и адресные книги (*.csv;*.txt;*.tsv;*.xlsx;*.ods;*.xls;*.htm;*.html;*.vcf)\0"
      L"*.csv;*.txt;*.tsv;*.xlsx;*.ods;*.xls;*.htm;*.html;*.vcf\0Все файлы (*.*)\0*.*\0";
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = L"Открыть файл таблицы";
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return {};
  return ToText(std::wstring_view(path.c_str()));
}

}  // namespace ap::ui
