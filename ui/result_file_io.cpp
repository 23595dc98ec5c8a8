#include "result_file_io.h"

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <limits>
#include <string>

#include "app_error.h"
#include "core/result_file.h"
#include "platform/native_file.h"
#include "wide_text.h"

namespace ap::ui {

namespace {

AppError CreateError(const Text& resultPath, platform::ErrorCode error) {
  return AppError(u"Cannot create file \"" + FromPath(platform::AbsolutePath(ToPath(resultPath))) + u"\". " +
                  SystemErrorText(error));
}

// A write that failed, closing included, is told by the folder the result
// goes into: the result has no file yet (it is named only once complete),
// and the temporary file is gone by the time the message is read.
AppError WriteInFolderError(const Text& folder, platform::ErrorCode error) {
  std::filesystem::path shown = platform::AbsolutePath(ToPath(folder));
  if (!shown.has_filename()) shown = shown.parent_path();  // without its closing separator, but for a drive's root
  return AppError(u"Cannot write file in folder \"" + FromPath(shown) + u"\". " + SystemErrorText(error));
}

}  // namespace

Text ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw AppError(SystemErrorText(GetLastError()));
    // A cut path returns the full buffer size: with 260 characters of room, 259 fit, while 260
    // means cut and the next try has 520.
    if (length < path.size()) return FolderOfPath(AsText(std::wstring_view(path.data(), length)));
    path.resize(path.size() * 2);  // the path was cut: try a larger buffer
  }
}

PendingResultFile::PendingResultFile(Text folder) : folder_(std::move(folder)) {
  try {
    file_.emplace(ToPath(folder_));
  } catch (const platform::FileError& error) {
    createError_ = error.code();
  }
}

void PendingResultFile::Write(std::string_view bytes) {
  if (!file_) return;
  try {
    file_->Write(bytes);
  } catch (const platform::FileError& error) {
    throw WriteInFolderError(folder_, error.code());
  }
}

SavedFile SaveResultFile(PendingResultFile& file, std::uint32_t tickCount) {
  for (std::uint32_t step = 0;; ++step) {
    SavedFile saved;
    saved.name = ResultFileName(tickCount + step);
    saved.path = file.folder_ + saved.name;
    if (!file.file_) throw CreateError(saved.path, file.createError_);  // no file could be created in the folder
    try {
      if (file.file_->Commit(ToPath(saved.path), platform::Existing::Keep)) return saved;
    } catch (const platform::FileError& error) {
      // Closing writes what the system still held of the file, before it is named.
      if (error.path() == file.file_->path()) throw WriteInFolderError(file.folder_, error.code());
      throw CreateError(saved.path, error.code());
    }
    if (step == std::numeric_limits<std::uint32_t>::max()) throw CreateError(saved.path, ERROR_FILE_EXISTS);
  }
}

void OpenResultFile(const Text& path) {
  ShellExecuteW(nullptr, L"open", L"notepad.exe", WidePtr(path), nullptr, SW_SHOWNORMAL);
}

}  // namespace ap::ui
