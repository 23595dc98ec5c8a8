// Work handed to another thread, for a conversion on every core.
#pragma once

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>
#include <type_traits>

#ifdef __linux__
#include <sched.h>
#endif

namespace ap {

// The cores this process may run on, at least 1: a process held to two
// cores of a larger machine (taskset, a container's share) that started a
// thread per core of the machine would have its threads take turns, each
// with memory of its own for the work in hand.
inline unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Starts `job` on a thread of its own when `inParallel` and a thread can be
// had (its stack may not fit in the memory left); otherwise the job runs
// where its result is asked for.
template <typename Job>
std::future<std::invoke_result_t<Job&>> StartJob(const Job& job, bool inParallel = true) {
  if (inParallel) {
    try {
      return std::async(std::launch::async, job);
    } catch (const std::system_error&) {
      // No thread to be had: run it later, here.
    }
  }
  return std::async(std::launch::deferred, job);
}

}  // namespace ap
