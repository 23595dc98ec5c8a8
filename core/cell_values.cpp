#include "cell_values.h"

namespace ap {

const std::vector<TextView>& CellValues::SplitJoined() {
  splitter_.Begin(joined_.size());
  std::size_t start = 0;
  for (const std::size_t end : ends_) {
    splitter_.Add(TextView(joined_).substr(start, end - start), kComma);
    start = end;
  }
  return splitter_.fields();
}

}  // namespace ap
