#include "processes.h"

#include <windows.h>

#include <string>

#include "core/utf8.h"
#include "win32_handles.h"

namespace ap::platform {

// The full DNS name: the short NetBIOS name is cut to 15 characters, so two
// machines of one network may share it.
std::string ThisComputerName() {
  DWORD length = 0;
  GetComputerNameExW(ComputerNameDnsFullyQualified, nullptr, &length);
  std::wstring name(length, L'\0');
  if (length == 0 || !GetComputerNameExW(ComputerNameDnsFullyQualified, name.data(), &length)) return {};
  return ToUtf8(TextView(reinterpret_cast<const char16_t*>(name.data()), length));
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
