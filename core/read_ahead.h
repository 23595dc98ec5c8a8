// A large part of a workbook read a few pieces ahead on a thread of its own,
// so that inflating it and parsing it go side by side.
#pragma once

#include <cstddef>
#include <memory>

#include "byte_source.h"

namespace ap {

// The bytes of `source`, which must outlive them, inflated on another
// thread while they are taken (what it throws is thrown by the Read that
// reaches it); read as they are when no thread can be had.
std::unique_ptr<ByteSource> ReadAhead(std::unique_ptr<ByteSource> source);

}  // namespace ap
