// The name under which a pending file is written:
//   ~audienceprep-SYSTEM-COMPUTER-PID-N.tmp
// SYSTEM is "win" or "posix" (a process id means something only on its own
// kind of system: a Windows program under Wine and a Linux one share the
// computer's name), COMPUTER the computer's name with every byte but ASCII
// letters, digits, "_" and "." written as %XX, PID the id of the writing
// process, N its count of attempts at a free name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "processes.h"

namespace ap::platform {

struct TemporaryName {
  std::string system;
  std::string computer;  // as the system gives it
  ProcessId process = 0;
  std::uint32_t attempt = 0;

  bool operator==(const TemporaryName&) const = default;
};

inline constexpr std::string_view kTemporaryNamePrefix = "~audienceprep-";

// This system, computer and process, at attempt 0.
TemporaryName ThisProcessTemporaryName();

std::string FormatTemporaryName(const TemporaryName& name);
// The parts of a name of that form; nothing for any other name.
std::optional<TemporaryName> ParseTemporaryName(std::string_view fileName);

}  // namespace ap::platform
