// Replaces the global new and delete of the test program, counting as it goes.
#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocatedBytes = 0;
}  // namespace

void* operator new(std::size_t size) {
  allocatedBytes += size;
  if (void* block = std::malloc(size > 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace ap::ui::testing {

std::size_t BytesAllocated() { return allocatedBytes; }

}  // namespace ap::ui::testing
