// How many bytes this test program has asked for with new, in all: a test
// sees what a step allocates (what it keeps afterwards is no measure of that).
#pragma once

#include <cstddef>

namespace ap::ui::testing {

std::size_t BytesAllocated();

}  // namespace ap::ui::testing
