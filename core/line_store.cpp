#include "line_store.h"

#include <algorithm>

#include "utf8.h"

namespace ap {

namespace {

// Blocks are filled, never moved: growing costs no copy of what is kept.
constexpr std::size_t kBlockSize = std::size_t{4} << 20;

// UTF-16 code units of UTF-8 text: one for each byte that starts a sequence,
// one more for each four-byte one. Counted byte by byte, so any cut of the
// text counts the same in its pieces as whole.
std::size_t Utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char byte : utf8) {
    const auto value = static_cast<unsigned char>(byte);
    units += static_cast<std::size_t>((value & 0xC0) != 0x80) + static_cast<std::size_t>(value >= 0xF0);
  }
  return units;
}

}  // namespace

void LineStore::Add(std::string_view line) {
  // A line never spans two blocks; one longer than a block gets one of its own.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < line.size()) {
    Block block;
    block.capacity = std::max(kBlockSize, line.size());
    block.data.reset(new char[block.capacity]);
    blocks_.push_back(std::move(block));
    firstLine_.push_back(size_);
  }
  Block& block = blocks_.back();
  std::copy(line.begin(), line.end(), block.data.get() + block.size);
  block.lines.push_back({block.size, line.size()});
  block.size += line.size();
  ++size_;
  longest_ = std::max(longest_, line.size());
}

void LineStore::Write(std::string_view bytes) {
  // The lines that end here, each LF counted as one unit and taken off below.
  const std::size_t lastEnd = bytes.rfind('\n');
  if (lastEnd != std::string_view::npos) utf16Size_ += Utf16Units(pending_) + Utf16Units(bytes.substr(0, lastEnd + 1));
  const std::size_t linesBefore = size_;
  for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
    if (pending_.empty()) {
      Add(bytes.substr(0, end));
    } else {
      pending_.append(bytes.substr(0, end));
      Add(pending_);
      pending_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  utf16Size_ -= size_ - linesBefore;
  pending_.append(bytes);
}

void LineStore::AddLine(TextView line) {
  const std::string utf8 = ToUtf8(line);
  utf16Size_ += Utf16Units(utf8);
  Add(utf8);
}

void LineStore::Append(LineStore&& other) {
  utf16Size_ += other.utf16Size_;
  if (!pending_.empty() && !other.empty()) {  // other's first line ends the one waiting here
    utf16Size_ += Utf16Units(pending_);
    pending_.append(other.Line(0));
    Add(pending_);
    pending_.clear();
    auto& first = other.blocks_.front().lines;
    first.erase(first.begin());
  }
  // Other's blocks come after those here, each with its lines: its full
  // blocks move, nothing of them is copied. Its last block, part filled as
  // a hand-over's mostly is, is copied into the room left in the last block
  // here where it fits (its bytes in one piece, its index entries shifted):
  // many small hand-overs then fill one block rather than keep a block each.
  std::size_t next = size_;  // the index of other's next line here
  for (Block& block : other.blocks_) {
    const std::size_t lines = block.lines.size();
    if (lines == 0) continue;  // its one line ended the one waiting here
    if (&block == &other.blocks_.back() && FitsInLastBlock(block)) {
      CopyIntoLastBlock(block);
    } else {
      if (!blocks_.empty()) ShrinkMostlyEmpty(blocks_.back());  // it is filled no more
      firstLine_.push_back(next);
      blocks_.push_back(std::move(block));
    }
    next += lines;
  }
  size_ = next;
  longest_ = std::max(longest_, other.longest_);
  pending_.append(other.pending_);
  other.Clear();
}

bool LineStore::FitsInLastBlock(const Block& block) const {
  if (blocks_.empty()) return false;
  const Block& last = blocks_.back();
  return block.size - block.lines.front().offset <= last.capacity - last.size;
}

void LineStore::CopyIntoLastBlock(const Block& block) {
  Block& last = blocks_.back();
  const std::size_t from = block.lines.front().offset;
  std::copy(block.data.get() + from, block.data.get() + block.size, last.data.get() + last.size);
  for (const Entry& entry : block.lines) last.lines.push_back({entry.offset - from + last.size, entry.size});
  last.size += block.size - from;
}

// A block that holds little keeps only that; one filled further keeps its
// room, rather than have its bytes copied for it.
void LineStore::ShrinkMostlyEmpty(Block& block) {
  if (block.size >= block.capacity / 4) return;
  std::unique_ptr<char[]> data(new char[block.size]);
  std::copy(block.data.get(), block.data.get() + block.size, data.get());
  block.data = std::move(data);
  block.capacity = block.size;
  block.lines.shrink_to_fit();
}

void LineStore::Clear() {
  // Everything is let go, not kept for reuse: a huge log must not hold on to its memory.
  blocks_ = std::vector<Block>();
  firstLine_ = std::vector<std::size_t>();
  size_ = 0;
  pending_ = std::string();
  longest_ = 0;
  utf16Size_ = 0;
}

std::string_view LineStore::Line(std::size_t index) const {
  const std::size_t block =
      static_cast<std::size_t>(std::upper_bound(firstLine_.begin(), firstLine_.end(), index) - firstLine_.begin()) - 1;
  const Entry& entry = blocks_[block].lines[index - firstLine_[block]];
  return {blocks_[block].data.get() + entry.offset, entry.size};
}

}  // namespace ap
