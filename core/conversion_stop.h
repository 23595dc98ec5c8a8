// A request to stop a run: a flag that the caller turns true from any thread
// and that the run looks at between pieces of its work.
#pragma once

#include <atomic>
#include <stdexcept>

namespace ap {

// The run was told to stop before its end.
class ConversionStopped : public std::runtime_error {
 public:
  ConversionStopped() : std::runtime_error("the conversion was stopped") {}
};

// Throws ConversionStopped once `stop` (none: never) has turned true.
inline void ThrowIfStopped(const std::atomic<bool>* stop) {
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw ConversionStopped();
}

}  // namespace ap
