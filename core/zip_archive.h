// The entries of a ZIP archive held in memory (.xlsx and .ods are ZIP
// packages), read through its central directory and inflated as a stream.
// Entry names are only ever compared, never used as paths. A damaged or
// hostile archive is refused with TableFileError (Damaged): an entry inflates
// to its declared size and no further, at most kMaxZipRatio times its
// compressed size, and the entries read from one archive together to at most
// kMaxZipTotal bytes, each entry counted once however often it is read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"

namespace ap {

inline constexpr std::uint64_t kMaxZipRatio = 1000;
inline constexpr std::uint64_t kMaxZipTotal = std::uint64_t{4} << 30;

struct ZipEntry {
  std::string name;  // as stored, with '\' read as '/'
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t headerOffset = 0;  // of its local header
};

class ZipArchive {
 public:
  // Reads the central directory. Throws TableFileError (Damaged). The
  // entries' sources throw ConversionStopped once `stop` turns true; all
  // entries together inflate to at most `maxTotal` bytes.
  explicit ZipArchive(std::string_view bytes, const std::atomic<bool>* stop = nullptr,
                      std::uint64_t maxTotal = kMaxZipTotal);
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The entry of that name, in any letter case (package part names are
  // case-insensitive); nullptr when there is none.
  const ZipEntry* Find(std::string_view name) const;
  // The bytes of `entry` (one of entries()) as they inflate; the source
  // must not outlive the archive.
  std::unique_ptr<ByteSource> Open(const ZipEntry& entry) const;
  // The whole entry, for the small ones; refused as damaged above `limit` bytes.
  std::string ReadAll(const ZipEntry& entry, std::uint64_t limit) const;

  // Counts an entry's bytes against the total: a source that has given out
  // `produced` bytes of `entry` (one of entries()) calls it. What an entry
  // gave before, read again, is not counted again.
  void CountInflated(const ZipEntry& entry, std::uint64_t produced) const;
  const std::atomic<bool>* stop() const { return stop_; }

 private:
  // Where `entry` stands in entries_; the total is counted per entry.
  std::size_t IndexOf(const ZipEntry& entry) const;

  std::string_view bytes_;
  const std::atomic<bool>* stop_;
  std::uint64_t maxTotal_;
  std::vector<ZipEntry> entries_;
  // Parts may inflate on threads of their own.
  mutable std::unique_ptr<std::atomic<std::uint64_t>[]> reached_;  // per entry: the most any source gave out
  mutable std::atomic<std::uint64_t> inflated_ = 0;                 // the sum of reached_
};

// How a message names an entry: its name, printable and not overlong.
std::u16string EntryLabel(std::string_view name);

}  // namespace ap
