#include "processes.h"

#include <cerrno>
#include <csignal>
#include <limits.h>
#include <unistd.h>

namespace ap::platform {

std::string ThisComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

ProcessId ThisProcessId() { return static_cast<ProcessId>(getpid()); }

bool ProcessRunning(ProcessId id) {
  if (id == 0 || id > static_cast<ProcessId>(INT_MAX)) return false;
  // Signal 0 only asks: EPERM means the process is there but not ours.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace ap::platform
