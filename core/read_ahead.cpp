#include "read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ap {

namespace {

// Enough to keep the parser busy while the next piece inflates; a few
// megabytes in all.
constexpr std::size_t kPieceSize = std::size_t{512} << 10;
constexpr std::size_t kPieces = 4;

class ReadAheadSource final : public ByteSource {
 public:
  explicit ReadAheadSource(std::unique_ptr<ByteSource> source) : source_(std::move(source)), pieces_(kPieces) {
    for (Piece& piece : pieces_) piece.bytes.resize(kPieceSize);
  }
  ~ReadAheadSource() override {
    if (!reader_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    reader_.join();
  }

  // False, with nothing started, when no thread can be had.
  bool Start() {
    try {
      reader_ = std::thread([this] { Produce(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  std::unique_ptr<ByteSource> TakeSource() { return std::move(source_); }
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;

  std::size_t Read(char* out, std::size_t size) override {
    Piece& piece = pieces_[taken_ % kPieces];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return filled_ > taken_ || ended_; });
      if (filled_ == taken_) {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return 0;
      }
    }
    const std::size_t count = std::min(size, piece.size - offset_);
    std::copy_n(piece.bytes.data() + offset_, count, out);
    offset_ += count;
    if (offset_ == piece.size) {
      offset_ = 0;
      {
        std::lock_guard lock(mutex_);
        ++taken_;
      }
      changed_.notify_all();
    }
    return count;
  }

 private:
  struct Piece {
    std::vector<char> bytes;
    std::size_t size = 0;
  };

  // On the reader's thread: fills the pieces in turn until the source ends.
  void Produce() {
    for (std::size_t next = 0;; ++next) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return next - taken_ < kPieces || stopping_; });
        if (stopping_) return;
      }
      Piece& piece = pieces_[next % kPieces];
      std::exception_ptr failure;
      piece.size = 0;
      try {
        while (piece.size < kPieceSize) {
          const std::size_t count = source_->Read(piece.bytes.data() + piece.size, kPieceSize - piece.size);
          if (count == 0) break;
          piece.size += count;
        }
      } catch (...) {
        failure = std::current_exception();
      }
      const bool last = failure || piece.size < kPieceSize;
      {
        std::lock_guard lock(mutex_);
        if (piece.size > 0) filled_ = next + 1;
        if (last) {
          failure_ = failure;
          ended_ = true;
        }
      }
      changed_.notify_all();
      if (last) return;
    }
  }

  std::unique_ptr<ByteSource> source_;
  std::vector<Piece> pieces_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0, taken_ = 0;  // pieces filled by the reader, and taken whole by Read
  std::size_t offset_ = 0;              // into the piece being taken
  bool ended_ = false, stopping_ = false;
  std::exception_ptr failure_;  // what the source threw, for the Read after the last piece
  std::thread reader_;
};

}  // namespace

std::unique_ptr<ByteSource> ReadAhead(std::unique_ptr<ByteSource> source) {
  auto ahead = std::make_unique<ReadAheadSource>(std::move(source));
  if (!ahead->Start()) return ahead->TakeSource();  // no thread to be had: read it here
  return ahead;
}

}  // namespace ap
