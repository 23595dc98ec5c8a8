// Where encoded output goes: a file, a standard stream, the window's log.
#pragma once

#include <string_view>

namespace ap {

class ByteSink {
 public:
  // Takes all of the bytes, or throws; what it throws ends the conversion
  // that is writing and reaches its caller.
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~ByteSink() = default;
};

}  // namespace ap
