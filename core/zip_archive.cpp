/*
 * Finds the central directory from the end of the bytes, lists its entries, and hands out sources
 * that inflate or copy one entry piece by piece. The constructor fills the entry list once; after
 * that entries are known by their address in it, which ties each to its counter of inflated bytes.
 * Open() checks an entry's declared values and its place in the bytes before it makes a source.
 * The source then holds the data to those values as it is read and reports its progress to the
 * archive, where sources on several threads share one total.
 */
#include "zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "conversion_stop.h"
#include "damaged_file.h"
#include "little_endian.h"
#include "text.h"
#include "text_format.h"
#include "utf8.h"

namespace ap {

namespace {

// Signatures as little-endian numbers: 0x04034b50 stands in the file as the bytes 50 4B 03 04.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
// The fixed parts of the records, without the names, extra fields and comments that follow them.
constexpr std::size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;
constexpr std::size_t kMaxComment = 0xFFFF;
// zlib counts its input and output in 32-bit units: larger spans go in pieces.
constexpr std::size_t kMaxZlibSpan = std::size_t{1} << 30;

[[noreturn]] void Fail(TextView what) { throw Damaged(Concat(u"архив ZIP: ", what)); }

[[noreturn]] void FailEntry(const ZipEntry& entry, TextView what) {
  throw Damaged(Concat(u"архив ZIP, запись \"", EntryLabel(entry.name), u"\": ", what));
}

// The end of central directory record: the last one whose directory lies before it.
std::size_t FindEnd(std::string_view bytes) {
  if (bytes.size() < kEndSize) Fail(u"файл короче каталога архива");
  // The comment behind the record has a 16-bit length, so the record cannot begin earlier than
  // this. In 100000 bytes the search runs from 99978 down to 34443; a short file is searched to
  // its start, and the condition keeps the subtraction from wrapping.
  const std::size_t lowest = bytes.size() - kEndSize > kMaxComment ? bytes.size() - kEndSize - kMaxComment : 0;
  // Starts one too high because the test lowers `at` before the body runs: for 100 bytes it starts
  // at 79 and the first place looked at is 78, the last is 0. Going backwards finds the last
  // signature first.
  for (std::size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
    if (LittleEndian(bytes, at, 4) == kEndOfDirectory) return at;
  }
  Fail(u"нет каталога архива (файл обрезан?)");
}

struct Directory {
  std::uint64_t offset = 0, size = 0, count = 0;
};

Directory ReadDirectoryPlace(std::string_view bytes) {
  const std::size_t end = FindEnd(bytes);
  Directory directory{LittleEndian(bytes, end + 16, 4), LittleEndian(bytes, end + 12, 4), LittleEndian(bytes, end + 10, 2)};
  // A full field means that the real value stands in the ZIP64 record. Without a locator just
  // before the end record the short values are kept, since 65535 entries, for one, can be a true
  // count.
  const bool zip64 = directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF || directory.count == 0xFFFF;
  if (zip64 && end >= 20 && LittleEndian(bytes, end - 20, 4) == kZip64Locator) {
    const std::uint64_t record = LittleEndian(bytes, end - 20 + 8, 8);
    // The order matters: only after `record` is known to lie within the bytes can the subtraction
    // not wrap, and only then is the signature read.
    if (record > bytes.size() || bytes.size() - record < 56 || LittleEndian(bytes, record, 4) != kZip64End) {
      Fail(u"каталог ZIP64 повреждён");
    }
    directory = {LittleEndian(bytes, record + 48, 8), LittleEndian(bytes, record + 40, 8), LittleEndian(bytes, record + 32, 8)};
  }
  // Compared by subtraction, since the sum of two 64-bit values from the file could overflow.
  if (directory.offset > bytes.size() || directory.size > bytes.size() - directory.offset) {
    Fail(u"каталог архива за концом файла");
  }
  return directory;
}

// The 64-bit sizes and offset of an entry whose 32-bit fields are full.
void ReadZip64Extra(std::string_view extra, ZipEntry& entry) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint64_t id = LittleEndian(extra, at, 2), size = LittleEndian(extra, at + 2, 2);
    // An extra field that claims more bytes than are left ends the search without an error; the
    // entry keeps its 32-bit values.
    if (size > extra.size() - at - 4) break;
    if (id == 1) {
      std::size_t field = at + 4;
      // The field holds only the values whose 32-bit place is full, packed one after another. If
      // just the offset is full, its 8 bytes come first, so the calls below must keep the order
      // size, compressed size, offset.
      const auto take = [&](std::uint64_t& value) {
        if (value != 0xFFFFFFFF) return;
        if (field + 8 > at + 4 + size) Fail(u"поле ZIP64 записи короче нужного");
        value = LittleEndian(extra, field, 8);
        field += 8;
      };
      take(entry.size);
      take(entry.compressedSize);
      take(entry.headerOffset);
      return;
    }
    at += 4 + size;
  }
}

// Where an entry's data begin, checked against its local header.
std::size_t DataOffset(std::string_view bytes, const ZipEntry& entry) {
  // The offset is compared with the length before it is subtracted or read from. Once it passes,
  // the sum below cannot overflow, as the two lengths added are 16-bit.
  if (entry.headerOffset > bytes.size() || bytes.size() - entry.headerOffset < kLocalSize ||
      LittleEndian(bytes, entry.headerOffset, 4) != kLocalHeader) {
    FailEntry(entry, u"нет её заголовка");
  }
  // The name and extra lengths are taken from the local header, as they may differ from those in
  // the central directory; the compressed size comes from the entry.
  const std::uint64_t data = entry.headerOffset + kLocalSize + LittleEndian(bytes, entry.headerOffset + 26, 2) +
                             LittleEndian(bytes, entry.headerOffset + 28, 2);
  if (data > bytes.size() || entry.compressedSize > bytes.size() - data) FailEntry(entry, u"данные за концом файла");
  return static_cast<std::size_t>(data);
}

// Inflates (or copies) one entry, checking its size and CRC as it goes.
class EntrySource : public ByteSource {
 public:
  EntrySource(const ZipArchive& archive, const ZipEntry& entry, std::string_view data)
      : archive_(archive), entry_(entry), data_(data) {
    // Negative window bits ask zlib for raw deflate data, which is how ZIP stores them, with no
    // zlib header or checksum around them.
    if (entry.method == 8 && inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~EntrySource() override {
    if (entry_.method == 8) inflateEnd(&stream_);
  }
  // zlib's state belongs to this one z_stream; a copy would release it twice.
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  // Gives at most what is left of the declared size, so 0 means the end (or an empty request).
  // Finish() runs in the read that reaches that size and may throw there; earlier pieces are
  // already with the caller by then.
  std::size_t Read(char* out, std::size_t size) override {
    const std::uint64_t left = entry_.size - produced_;
    size = static_cast<std::size_t>(std::min<std::uint64_t>({size, left, kMaxZlibSpan}));
    if (size == 0) return 0;
    ThrowIfStopped(archive_.stop());
    const std::size_t count = entry_.method == 0 ? Copy(out, size) : Inflate(out, size);
    produced_ += count;
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(count));
    // Told the running total, not this read's count: the archive works out what is new.
    archive_.CountInflated(entry_, produced_);
    if (produced_ == entry_.size) Finish();
    return count;
  }

 private:
  // Open() has made sure that a stored entry's two sizes are equal, so the range lies within
  // data_.
  std::size_t Copy(char* out, std::size_t size) {
    std::copy_n(data_.data() + produced_, size, out);
    return size;
  }

  // Fills the whole span or throws, so the count it returns is always `size`.
  std::size_t Inflate(char* out, std::size_t size) {
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(size);
    while (stream_.avail_out > 0) {
      // The stream ended in an earlier round while room is still left to fill.
      if (ended_) FailEntry(entry_, u"распаковывается короче объявленного размера");
      Refill();
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
      } else if (status == Z_BUF_ERROR) {
        // No progress: zlib has given out all it holds and wants more input.
        if (stream_.avail_in > 0) FailEntry(entry_, u"сжатые данные повреждены");
        if (consumed_ == data_.size()) FailEntry(entry_, u"сжатые данные обрываются");
      } else if (status == Z_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (status != Z_OK) {
        FailEntry(entry_, u"сжатые данные повреждены");
      }
    }
    return size;
  }

  // Gives zlib the next piece of the compressed bytes when it has used up
  // the last (it may still hold output of them).
  void Refill() {
    // Input that zlib has not used up must stay in place, so the pointer moves on only when
    // avail_in is 0.
    if (stream_.avail_in > 0 || consumed_ == data_.size()) return;
    const std::size_t piece = std::min(data_.size() - consumed_, kMaxZlibSpan);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data_.data() + consumed_));
    stream_.avail_in = static_cast<uInt>(piece);
    consumed_ += piece;
  }

  // The declared size is reached: nothing more may inflate, and the CRC must match.
  void Finish() {
    // zlib may have given out the last byte without having read the end mark of the stream. Room
    // for a single extra byte lets it go on to that mark, and shows whether there is more data
    // than declared.
    if (entry_.method == 8 && !ended_) {
      char extra;
      stream_.next_out = reinterpret_cast<Bytef*>(&extra);
      stream_.avail_out = 1;
      for (;;) {
        Refill();
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
          ended_ = true;
          break;
        }
        if (status == Z_BUF_ERROR || stream_.avail_out == 0) break;  // no more, or one byte too many
        if (status != Z_OK) FailEntry(entry_, u"сжатые данные повреждены");
      }
      // Checked after the loop because the extra byte may arrive in the same call that reports the
      // end of the stream.
      if (stream_.avail_out == 0) FailEntry(entry_, u"распаковывается больше объявленного размера");
    }
    if (crc_ != entry_.crc) FailEntry(entry_, u"контрольная сумма не совпадает");
  }

  const ZipArchive& archive_;
  const ZipEntry& entry_;
  std::string_view data_;
  z_stream stream_{};
  std::size_t consumed_ = 0;  // compressed bytes given to zlib
  std::uint64_t produced_ = 0;
  uLong crc_ = crc32(0, nullptr, 0);
  bool ended_ = false;  // zlib has seen the end of the deflate stream
};

}  // namespace

std::u16string EntryLabel(std::string_view name) {
  constexpr std::size_t kMaxLabel = 120;
  std::u16string label;
  for (const char c : name.substr(0, kMaxLabel)) {
    const auto byte = static_cast<unsigned char>(c);
    label += byte >= 0x20 && byte < 0x7F ? static_cast<char16_t>(byte) : u'?';
  }
  if (name.size() > kMaxLabel) label += u"…";
  return label;
}

// Only a view of the bytes is kept: they must outlive the archive and its sources.
ZipArchive::ZipArchive(std::string_view bytes, const std::atomic<bool>* stop, std::uint64_t maxTotal)
    : bytes_(bytes), stop_(stop), maxTotal_(maxTotal) {
  const Directory directory = ReadDirectoryPlace(bytes);
  const std::string_view listing = bytes.substr(directory.offset, directory.size);
  for (std::size_t at = 0; at + kCentralSize <= listing.size() && LittleEndian(listing, at, 4) == kCentralHeader;) {
    const std::size_t nameSize = LittleEndian(listing, at + 28, 2), extraSize = LittleEndian(listing, at + 30, 2),
                      commentSize = LittleEndian(listing, at + 32, 2);
    // The loop condition guarantees the fixed 46 bytes, so the subtraction cannot wrap; the three
    // variable parts must fit in what is left.
    if (listing.size() - at - kCentralSize < nameSize + extraSize + commentSize) Fail(u"каталог архива обрывается");
    ZipEntry entry;
    entry.flags = static_cast<std::uint16_t>(LittleEndian(listing, at + 8, 2));
    entry.method = static_cast<std::uint16_t>(LittleEndian(listing, at + 10, 2));
    entry.crc = static_cast<std::uint32_t>(LittleEndian(listing, at + 16, 4));
    entry.compressedSize = LittleEndian(listing, at + 20, 4);
    entry.size = LittleEndian(listing, at + 24, 4);
    entry.headerOffset = LittleEndian(listing, at + 42, 4);
    entry.name = listing.substr(at + kCentralSize, nameSize);
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    // Must follow the reading of the 32-bit fields, since their full values decide what is taken
    // from the extra field.
    ReadZip64Extra(listing.substr(at + kCentralSize + nameSize, extraSize), entry);
    entries_.push_back(std::move(entry));
    at += kCentralSize + nameSize + extraSize + commentSize;
  }
  // More entries than announced are accepted, fewer are not; a count of 0xFFFF may be just the
  // ZIP64 mark and is not held against the list.
  if (entries_.size() < directory.count && directory.count != 0xFFFF) Fail(u"каталог архива неполон");
  // Made once the list is complete, one counter per entry, all starting at zero. entries_ must not
  // change afterwards, as pointers and indexes into it are in use.
  reached_ = std::make_unique<std::atomic<std::uint64_t>[]>(entries_.size());
}

const ZipEntry* ZipArchive::Find(std::string_view name) const {
  // When names repeat, the first in the directory's order wins.
  for (const ZipEntry& entry : entries_) {
    if (SameIgnoringLatinCase(std::string_view(entry.name), name)) return &entry;
  }
  return nullptr;
}

std::unique_ptr<ByteSource> ZipArchive::Open(const ZipEntry& entry) const {
  // Called for its check alone: a copy of an entry, or one of another archive, throws here.
  IndexOf(entry);
  if (entry.flags & 1) FailEntry(entry, u"зашифрована");
  if (entry.method != 0 && entry.method != 8) FailEntry(entry, Concat(u"неизвестный способ сжатия ", entry.method));
  if (entry.method == 0 && entry.size != entry.compressedSize) FailEntry(entry, u"размеры не сходятся");
  // Tests the declared sizes before anything inflates; the source later enforces them. Empty
  // compressed data count as one byte, so up to 1000 bytes may be declared for them. The message
  // spells the ratio out and must follow kMaxZipRatio.
  if (entry.size > kMaxZipRatio * std::max<std::uint64_t>(entry.compressedSize, 1)) {
    FailEntry(entry, u"объявленный размер больше сжатого более чем в 1000 раз");
  }
  const std::size_t data = DataOffset(bytes_, entry);
  return std::make_unique<EntrySource>(*this, entry, bytes_.substr(data, static_cast<std::size_t>(entry.compressedSize)));
}

std::string ZipArchive::ReadAll(const ZipEntry& entry, std::uint64_t limit) const {
  // Comes before the string is allocated, so the size named in the file cannot ask for more memory
  // than `limit`.
  if (entry.size > limit) FailEntry(entry, Concat(u"больше ", limit, u" байт"));
  std::string bytes(static_cast<std::size_t>(entry.size), '\0');
  const auto source = Open(entry);
  for (std::size_t at = 0; at < bytes.size();) {
    // One read may give less than asked for, as a source hands out at most kMaxZlibSpan bytes at a
    // time.
    const std::size_t count = source->Read(bytes.data() + at, bytes.size() - at);
    if (count == 0) FailEntry(entry, u"данные обрываются");
    at += count;
  }
  return bytes;
}

std::size_t ZipArchive::IndexOf(const ZipEntry& entry) const {
  // An entry is told by its address, not by its name.
  if (&entry < entries_.data() || &entry >= entries_.data() + entries_.size()) {
    throw std::invalid_argument("an entry of another archive");
  }
  return static_cast<std::size_t>(&entry - entries_.data());
}

void ZipArchive::CountInflated(const ZipEntry& entry, std::uint64_t produced) const {
  std::atomic<std::uint64_t>& reached = reached_[IndexOf(entry)];
  std::uint64_t before = reached.load();
  // Raises the entry's mark to `produced` unless another source got further. A failed exchange
  // reloads `before`; after a successful one it holds the old mark, so each thread adds only its
  // own gain. With the mark at 60, a source reporting 40 adds nothing, and one reporting 80 adds
  // 20.
  while (produced > before && !reached.compare_exchange_weak(before, produced)) {
  }
  if (produced <= before) return;
  // The addition is atomic and returns the new sum, so the thread that crosses the limit sees it.
  // The sum never falls: any later gain fails as well.
  if ((inflated_ += produced - before) > maxTotal_) {
    // Whole gibibytes are named as such: 4294967296 reads as 4 ГиБ, while 1000 stays in bytes.
    const bool gibibytes = maxTotal_ % (std::uint64_t{1} << 30) == 0;
    FailEntry(entry, Concat(u"распакованные записи вместе больше ", gibibytes ? maxTotal_ >> 30 : maxTotal_,
                            gibibytes ? u" ГиБ" : u" байт"));
  }
}

}  // namespace ap
