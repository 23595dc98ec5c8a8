/*
 * Turns a system error code into one line of UTF-8 text, through FormatMessageW on Windows and
 * strerror elsewhere, with Trimmed cutting the end of either.
 */
#include "system_error.h"

#include <cerrno>
#include <cstring>

#include "core/utf8.h"

#ifdef _WIN32
#include <windows.h>

#include "win32_handles.h"
#endif

namespace ap::platform {

namespace {

// The cast matters: bytes of UTF-8 letters are negative where char is signed, and would be cut as
// blanks.
std::string Trimmed(std::string text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace

#ifdef _WIN32

ErrorCode LastError() { return ::GetLastError(); }

std::string SystemErrorMessage(ErrorCode code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Frees the buffer on every way out. It stays null when the system has no text for the code; the
  // number then stands in.
  const win32::LocalMemory owner(buffer);
  std::string text = ToUtf8(TextView(reinterpret_cast<const char16_t*>(buffer), length));
  if (text.empty()) text = "System error " + std::to_string(code);
  return Trimmed(std::move(text));
}

#else

ErrorCode LastError() { return static_cast<ErrorCode>(errno); }

std::string SystemErrorMessage(ErrorCode code) { return Trimmed(std::strerror(static_cast<int>(code))); }

#endif

}  // namespace ap::platform
