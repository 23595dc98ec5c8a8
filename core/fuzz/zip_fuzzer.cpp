// The ZIP reader on any bytes: every entry it lists inflates without a fault
// (or is refused as damaged) to no more than its declared size, in pieces of
// any size alike. And any entries written into an archive, stored or
// deflated, read back as they were.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/fuzz/workbook_fuzz.h"
#include "core/tests/support/workbook_files.h"
#include "core/zip_archive.h"

using namespace ap;
using fuzz::Require;

namespace {

// The entry read in pieces of `piece` bytes, or nothing when it is refused.
std::string Inflate(const ZipArchive& archive, const ZipEntry& entry, std::size_t piece, bool& refused) {
  std::string bytes, buffer(piece, '\0');
  refused = false;
  try {
    const auto source = archive.Open(entry);
    while (const std::size_t count = source->Read(buffer.data(), piece)) {
      bytes.append(buffer, 0, count);
      Require(bytes.size() <= entry.size);
    }
  } catch (const TableFileError& error) {
    Require(error.reason() == TableFileError::Reason::Damaged);
    refused = true;
  }
  return bytes;
}

void ReadsAnyBytes(std::string_view bytes) {
  try {
    const ZipArchive archive(bytes);
    for (const ZipEntry& entry : archive.entries()) {
      bool wholeRefused = false, piecesRefused = false;
      const std::string whole = Inflate(archive, entry, 1 << 16, wholeRefused);
      const std::string pieces = Inflate(archive, entry, 3, piecesRefused);
      Require(wholeRefused == piecesRefused);
      if (!wholeRefused) Require(whole == pieces && whole.size() == entry.size);
    }
  } catch (const TableFileError& error) {
    Require(error.reason() == TableFileError::Reason::Damaged);
  }
}

void EntriesComeBack(std::string_view bytes) {
  const std::vector<std::string> parts = fuzz::Parts(bytes, 3);
  std::vector<testing::ZipPart> entries;
  for (std::size_t k = 0; k < parts.size(); ++k) entries.push_back({"part" + std::to_string(k), parts[k], k != 1});
  const std::string archiveBytes = testing::MakeZip(entries, !bytes.empty() && bytes[0] % 2 == 0);
  const ZipArchive archive(archiveBytes);
  Require(archive.entries().size() == parts.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const ZipEntry* const entry = archive.Find("PART" + std::to_string(k));
    Require(entry != nullptr);
    // Data that deflate shrinks more than 1000 times is refused as a bomb would be.
    if (entry->size > kMaxZipRatio * std::max<std::uint64_t>(entry->compressedSize, 1)) continue;
    bool refused = false;
    Require(Inflate(archive, *entry, 5, refused) == parts[k] && !refused);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadsAnyBytes(bytes);
  EntriesComeBack(bytes);
  return 0;
}
