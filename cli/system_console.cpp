/*
 * Carries bytes between the process's standard streams and the converter. Output goes through
 * stdio and is flushed piece by piece, except that text bound for a Windows console takes its own
 * path as UTF-16. Failed stdio reads and writes surface as IoError.
 */
#include "system_console.h"

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace ap::cli {

namespace {

#ifdef _WIN32
// A Windows console shows UTF-16, not UTF-8 bytes: text for it is converted.
bool WriteToConsole(std::FILE* stream, std::string_view utf8) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode;
  // GetConsoleMode fails when the stream is redirected to a file or pipe; false then sends the
  // bytes through fwrite unchanged.
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  // Text still held by stdio must come out before what is written past its buffer.
  std::fflush(stream);
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  DWORD written;
  WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  return true;
}
#endif

}  // namespace

void StreamSink::Write(std::string_view bytes) {
#ifdef _WIN32
  if (WriteToConsole(stream_, bytes)) return;
#endif
  // Pieces come large and few, so each is flushed at once and a failure shows here.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() || std::fflush(stream_) != 0) {
    throw IoError(std::string("cannot write ") + name_ + ": " + std::strerror(errno));
  }
}

SystemConsole::SystemConsole() {
#ifdef _WIN32
  // In text mode Windows would write each LF as CR LF.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

std::string SystemConsole::ReadStandardInput() {
  std::string bytes;
  char buffer[1 << 16];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, count);
  // fread returns 0 both at the end of the input and on an error.
  if (std::ferror(stdin)) throw IoError(std::string("cannot read standard input: ") + std::strerror(errno));
  return bytes;
}

}  // namespace ap::cli
