// Work handed to another thread, for a conversion on every core.
#pragma once

#include <future>
#include <system_error>
#include <type_traits>

namespace ap {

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
