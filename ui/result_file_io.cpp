#include "result_file_io.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <limits>
#include <string>

#include "app_error.h"
#include "core/result_file.h"
#include "wide_text.h"
#include "win32_handles.h"

namespace ap::ui {

namespace {

// Paths past MAX_PATH need the "\\?\" form to be opened.
Text LongPathForm(const Text& path) {
  if (path.size() < MAX_PATH || path.starts_with(u"\\\\?\\")) return path;
  if (path.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') return u"\\\\?\\" + path;
  return path;
}

Text AbsolutePath(const Text& path) {
  const DWORD needed = GetFullPathNameW(WidePtr(path), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(WidePtr(path), needed, full.data(), nullptr);
  return length > 0 && length < needed ? ToText(std::wstring_view(full.data(), length)) : path;
}

bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

void WriteAll(HANDLE file, std::string_view bytes, const Text& path) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
      const DWORD error = GetLastError();
      throw AppError(u"Cannot write file \"" + AbsolutePath(path) + u"\". " +
                     SystemErrorText(error != ERROR_SUCCESS ? error : ERROR_HANDLE_DISK_FULL));
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace

Text ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw AppError(SystemErrorText(GetLastError()));
    if (length < path.size()) return FolderOfPath(AsText(std::wstring_view(path.data(), length)));
    path.resize(path.size() * 2);  // the path was cut: try a larger buffer
  }
}

PendingResultFile::PendingResultFile(Text folder) : folder_(std::move(folder)) {
  // A name of its own for each run of each program, not a result's name.
  const Text base = folder_ + u"~result-" + ToText(std::to_wstring(GetCurrentProcessId())) + u"-";
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    path_ = base + ToText(std::to_wstring(attempt)) + u".tmp";
    file_.reset(CreateFileW(WidePtr(LongPathForm(path_)), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) return;
    createError_ = GetLastError();
    if (!NameTaken(createError_)) break;
  }
  path_.clear();
}

PendingResultFile::~PendingResultFile() {
  file_.reset();
  if (!path_.empty()) DeleteFileW(WidePtr(LongPathForm(path_)));
}

void PendingResultFile::Write(std::string_view bytes) {
  if (file_) WriteAll(file_.get(), bytes, path_);
}

SavedFile SaveResultFile(PendingResultFile& file, std::uint32_t tickCount) {
  for (std::uint32_t step = 0;; ++step) {
    SavedFile saved;
    saved.name = ResultFileName(tickCount + step);
    saved.path = file.folder_ + saved.name;
    if (file.path_.empty()) {  // no file could be created in the folder
      throw AppError(u"Cannot create file \"" + AbsolutePath(saved.path) + u"\". " + SystemErrorText(file.createError_));
    }
    file.file_.reset();  // closed, so that it can be renamed
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken stays as it is.
    if (MoveFileExW(WidePtr(LongPathForm(file.path_)), WidePtr(LongPathForm(saved.path)), 0)) {
      file.path_.clear();
      return saved;
    }
    const DWORD error = GetLastError();
    const bool taken = NameTaken(error) || GetFileAttributesW(WidePtr(LongPathForm(saved.path))) != INVALID_FILE_ATTRIBUTES;
    if (!taken || step == std::numeric_limits<std::uint32_t>::max()) {
      throw AppError(u"Cannot create file \"" + AbsolutePath(saved.path) + u"\". " + SystemErrorText(error));
    }
  }
}

void OpenResultFile(const Text& path) {
  ShellExecuteW(nullptr, L"open", L"notepad.exe", WidePtr(path), nullptr, SW_SHOWNORMAL);
}

}  // namespace ap::ui
