// audience-prep: the table conversion from the command line.
#include <string>
#include <vector>

#include "converter.h"
#include "system_console.h"

#ifdef _WIN32
#include <windows.h>

namespace {
std::string ToUtf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  return utf8;
}
}  // namespace

// Wide arguments, so that file names in any script reach the converter intact.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(ToUtf8(argv[i]));
  ap::cli::SystemConsole console;
  return ap::cli::RunConverter(args, console);
}
#else
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  ap::cli::SystemConsole console;
  return ap::cli::RunConverter(args, console);
}
#endif
