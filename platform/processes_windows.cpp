#include "processes.h"

#include <windows.h>

#include "win32_handles.h"

namespace ap::platform {

std::string ThisComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &length)) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

ProcessId ThisProcessId() { return GetCurrentProcessId(); }

bool ProcessRunning(ProcessId id) {
  if (id == GetCurrentProcessId()) return true;
  const win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  // No such process: the id is not in use. Any other refusal: it is there.
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD exitCode = 0;
  // A process that ended but is still held open by someone has its exit code.
  return !GetExitCodeProcess(process.get(), &exitCode) || exitCode == STILL_ACTIVE;
}

}  // namespace ap::platform
