// Which computer and which process this is, and whether another process of
// this computer still runs: what tells a pending file's leftovers from the
// files of running processes.
#pragma once

#include <cstdint>
#include <string>

namespace ap::platform {

using ProcessId = std::uint32_t;

// The computer's name as the system gives it (NetBIOS name on Windows, host
// name elsewhere), in UTF-8.
std::string ThisComputerName();
ProcessId ThisProcessId();
// False only when no process of this computer has the id (one that ended is
// gone); a process that we may not look into counts as running.
bool ProcessRunning(ProcessId id);

}  // namespace ap::platform
