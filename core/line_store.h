// Lines of UTF-8 text kept compactly, for a log of millions of lines: the
// bytes in large blocks and, per line, where it lies; no string per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_sink.h"
#include "text.h"

namespace ap {

class LineStore final : public ByteSink {
 public:
  // Takes lines each ended by LF, as the conversion writes its log; a line
  // whose LF has not come yet waits for the rest.
  void Write(std::string_view bytes) override;
  // Adds one line, given as text.
  void AddLine(TextView line);
  // Takes the lines of `other` after its own, as if its bytes had been
  // written here, and leaves `other` empty: for lines gathered on another
  // thread. Its full blocks move whole; only the lines of its last block are
  // copied, in one piece, where they fit in the room left here.
  void Append(LineStore&& other);
  void Clear();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The line's UTF-8 bytes, without its LF.
  std::string_view Line(std::size_t index) const;
  // The length in bytes of the longest line so far.
  std::size_t LongestLine() const { return longest_; }
  // How many UTF-16 code units the lines make, their ends left out: summed as
  // lines come, so that a view of them as UTF-16 learns its length at once.
  std::size_t Utf16Size() const { return utf16Size_; }

 private:
  struct Entry {
    std::size_t offset, size;
  };
  // A block of bytes and the lines that lie in it: both move together, so
  // that lines gathered on another thread are taken over whole.
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0, capacity = 0;
    std::vector<Entry> lines;
  };
  void Add(std::string_view line);
  bool FitsInLastBlock(const Block& block) const;
  void CopyIntoLastBlock(const Block& block);
  static void ShrinkMostlyEmpty(Block& block);

  std::vector<Block> blocks_;
  std::vector<std::size_t> firstLine_;  // of each block
  std::size_t size_ = 0;
  std::string pending_;  // the start of a line whose LF is still to come
  std::size_t longest_ = 0;
  std::size_t utf16Size_ = 0;  // of the lines, not of pending_
};

}  // namespace ap
