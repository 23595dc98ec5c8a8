/*
 * Builds small archives in memory, reads them back through ZipArchive and checks both the bytes
 * and the exact message of each refusal. Entries are read either whole with ReadAll or in chosen
 * piece sizes through the source that Open returns. Damage is made by giving MakeZip false values
 * or by patching bytes of a good archive, and it must surface as a TableFileError. Further tests
 * hold the limit on what all entries inflate to together. The last part writes a minimal compound
 * file by hand to check how an encrypted package is recognised.
 */
#include "core/zip_archive.h"

#include <gtest/gtest.h>

#include "core/compound_file.h"
#include "core/table_file.h"
#include "core/utf8.h"
#include "support/workbook_files.h"

namespace ap {
namespace {

using testing::MakeZip;
using testing::ZipPart;

// An entry's bytes read through its source in pieces of `piece` bytes.
std::string ReadInPieces(const ZipArchive& archive, const ZipEntry& entry, std::size_t piece) {
  // A Read that returns 0 ends the loop, so piece must be at least 1. Errors from Open or Read
  // pass through to the caller.
  const auto source = archive.Open(entry);
  std::string bytes, buffer(piece, '\0');
  while (const std::size_t count = source->Read(buffer.data(), piece)) bytes.append(buffer, 0, count);
  return bytes;
}

// Each round adds 16 bytes: 13 for the word and its space, 2 for a letter from а to я, 1 for the
// semicolon. The text repeats every 512 bytes, so it deflates well.
std::string Sample(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes += ToUtf8(u"Строка " + Text(1, static_cast<char16_t>(u'а' + i % 32)) + u";");
  bytes.resize(size);
  return bytes;
}

// Bytes that deflate hardly shrinks.
std::string Noise(std::size_t size) {
  std::string bytes;
  // The unsigned 32-bit product wraps by definition, so the bytes are the same on every run. The
  // top byte is taken because the low bits of such a generator repeat after short periods.
  for (std::uint32_t x = 12345; bytes.size() < size;) bytes += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  return bytes;
}

TEST(ZipArchive, ReadsStoredAndDeflatedEntriesInAnyPieces) {
  const std::string big = Sample(300'000), noise = Noise(3000);
  for (const bool zip64 : {false, true}) {
    // The false makes mimetype a stored entry; the others are deflated. The backslash in the
    // second name must come back as a slash.
    const std::string bytes =
        MakeZip({{"mimetype", "application/x", false}, {"xl\\Big.xml", big}, {"empty", ""}, {"noise", noise}}, zip64);
    const ZipArchive archive(bytes);
    ASSERT_EQ(archive.entries().size(), 4u);
    const ZipEntry* const entry = archive.Find("XL/big.XML");  // part names are case-insensitive; '\' is '/'
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "xl/Big.xml");
    // One byte at a time splits every Cyrillic letter, while 1 << 20 is more than the entry's
    // 300,000 bytes, so the buffer is never filled.
    for (const std::size_t piece : {1, 7, 4096, 1 << 20}) EXPECT_EQ(ReadInPieces(archive, *entry, piece), big) << piece << zip64;
    EXPECT_EQ(archive.ReadAll(*archive.Find("mimetype"), 100), "application/x");
    EXPECT_EQ(archive.ReadAll(*archive.Find("empty"), 100), "");
    for (const std::size_t piece : {1, 5, 4096}) EXPECT_EQ(ReadInPieces(archive, *archive.Find("noise"), piece), noise) << piece;
    EXPECT_EQ(archive.Find("missing"), nullptr);
  }
}

// A long repeat at the end: where its code ends in the last byte, zlib has
// taken all the input while it still holds output to give.
TEST(ZipArchive, GivesOutWhatInflatesAfterTheLastInput) {
  // Each length of noise shifts the bit at which the last code ends, so trying 64 of them reaches
  // different endings within the final byte. A deflate match gives up to 258 bytes, which takes 52
  // reads of 5 bytes, most of them after the input has run out.
  for (std::size_t size = 1; size <= 64; ++size) {
    const std::string data = Noise(size) + std::string(1000, 'a');
    const std::string bytes = MakeZip({{"tail", data}});
    const ZipArchive archive(bytes);
    EXPECT_EQ(ReadInPieces(archive, archive.entries().at(0), 5), data) << size;
  }
}

TEST(ZipArchive, DamagedAndHostileEntriesAreRefusedAsDamaged) {
  const std::string text = Sample(10'000);
  // The false sizes miss the real 10,000 by one byte either way, so the check has to be exact.
  // Deflate shrinks by at most about 1032 to 1, so the 20,000,000 zeros land just over the limit
  // of 1000 with a true declared size.
  const struct {
    const char* what;
    ZipPart part;
    TextView detail;
  } cases[] = {
      {"a declared size larger than what inflates", {"a.xml", text, true, 10'001},
       u"архив ZIP, запись \"a.xml\": распаковывается короче объявленного размера"},
      {"a declared size smaller than what inflates", {"a.xml", text, true, 9'999},
       u"архив ZIP, запись \"a.xml\": распаковывается больше объявленного размера"},
      {"a bomb: more than 1000 times its compressed size", {"bomb.xml", std::string(20'000'000, '\0')},
       u"архив ZIP, запись \"bomb.xml\": объявленный размер больше сжатого более чем в 1000 раз"},
      {"a CRC that does not match", {"a.xml", text, true, std::nullopt, 12345},
       u"архив ZIP, запись \"a.xml\": контрольная сумма не совпадает"},
      {"an encrypted entry", {"a.xml", text, true, std::nullopt, std::nullopt, 1}, u"архив ZIP, запись \"a.xml\": зашифрована"},
      {"a stored entry of another size", {"a.xml", text, false, 5}, u"архив ZIP, запись \"a.xml\": размеры не сходятся"},
      {"a name that is no text", {std::string("\x01\xFF/..\\x", 7), "a"}, u"архив ZIP, запись \"?\?/../x\": контрольная сумма не совпадает"},
  };
  for (const auto& c : cases) {
    ZipPart part = c.part;
    // Nothing else is wrong with this entry, so a false CRC makes it fail and brings its name into
    // the message. There the two unprintable bytes show as question marks and the backslash as a
    // slash.
    if (part.name[0] == '\x01') part.crc = 1;
    const std::string bytes = MakeZip({part});
    // The constructor, Open and Read all stand inside the try, so a case may be refused at any of
    // these steps.
    try {
      const ZipArchive archive(bytes);
      ReadInPieces(archive, archive.entries().at(0), 4096);
      ADD_FAILURE() << c.what << ": read";
    } catch (const TableFileError& error) {
      EXPECT_EQ(error.reason(), TableFileError::Reason::Damaged) << c.what;
      EXPECT_EQ(ToUtf8(error.detail()), ToUtf8(c.detail)) << c.what;
    }
  }
}

TEST(ZipArchive, DamagedArchivesAreRefused) {
  const std::string good = MakeZip({{"a.xml", Sample(5000)}});
  std::string badMethod = good;
  // The first local header starts at offset 0, hence the bare index. The method is a little-endian
  // pair of bytes whose high byte is already 0. It is patched in the central header too, at offset
  // 10 there, so that both agree.
  badMethod[8] = 14;  // the local header's method: LZMA
  badMethod[good.find("PK\x01\x02") + 10] = 14;
  std::string overlong = good;
  // Offset 23 is the high byte of the four-byte compressed size at 20, so the size becomes at
  // least 0x7F000000, about 2 GB.
  overlong[good.find("PK\x01\x02") + 23] = 0x7F;  // a compressed size past the file's end
  // The end record is the last 22 bytes. Cutting it off leaves no directory to find; keeping it
  // but dropping the central header leaves a record whose directory would run past the end.
  const struct {
    const char* what;
    std::string bytes;
    TextView detail;
  } cases[] = {
      {"no end of directory", good.substr(0, good.size() - 22), u"архив ZIP: нет каталога архива (файл обрезан?)"},
      {"too short", "PK\x03\x04", u"архив ZIP: файл короче каталога архива"},
      {"a directory past the end", good.substr(0, good.find("PK\x01\x02")) + good.substr(good.size() - 22),
       u"архив ZIP: каталог архива за концом файла"},
      {"an unknown method", badMethod, u"архив ZIP, запись \"a.xml\": неизвестный способ сжатия 14"},
      {"data past the end", overlong, u"архив ZIP, запись \"a.xml\": данные за концом файла"},
  };
  for (const auto& c : cases) {
    try {
      const ZipArchive archive(c.bytes);
      ReadInPieces(archive, archive.entries().at(0), 4096);
      ADD_FAILURE() << c.what << ": read";
    } catch (const TableFileError& error) {
      EXPECT_EQ(ToUtf8(error.detail()), ToUtf8(c.detail)) << c.what;
    }
  }
}

// Each entry counts once, with the most of it read: a part read twice
// (an .ods's content.xml, to find its sheets and to convert one) counts as one.
TEST(ZipArchive, AllEntriesTogetherInflateToAtMostTheTotalEachCountedOnce) {
  const std::string a = Sample(3000), b = Sample(2000);
  const std::string bytes = MakeZip({{"a.xml", a}, {"b.xml", b}});
  // The total is 4000 bytes. Three readings of a.xml count as 3000, not 9000, and the partial one
  // after them adds nothing. Then b.xml would bring the sum to 5000 and is refused.
  const ZipArchive archive(bytes, nullptr, 4000);
  const ZipEntry& first = *archive.Find("a.xml");
  for (int time = 0; time < 3; ++time) EXPECT_EQ(archive.ReadAll(first, 10'000), a) << time;
  const auto part = archive.Open(first);
  std::string start(100, '\0');
  EXPECT_EQ(part->Read(start.data(), start.size()), start.size());
  try {
    archive.ReadAll(*archive.Find("b.xml"), 10'000);
    ADD_FAILURE() << "read past the total";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()), "архив ZIP, запись \"b.xml\": распакованные записи вместе больше 4000 байт");
  }
}

TEST(ZipArchive, AllEntriesTogetherInflateToAtMostFourGibibytes) {
  const std::string bytes = MakeZip({{"a.xml", "abc"}, {"b.xml", "def"}});
  const ZipArchive archive(bytes);
  // Counting by hand spares inflating 4 GiB. The 3 bytes of b.xml then fill the total exactly,
  // which is allowed, and reading them again adds nothing. Raising a.xml by one byte below goes
  // one over.
  archive.CountInflated(archive.entries()[0], kMaxZipTotal - 3);
  EXPECT_EQ(archive.ReadAll(archive.entries()[1], 10), "def");
  EXPECT_EQ(archive.ReadAll(archive.entries()[1], 10), "def");
  try {
    archive.CountInflated(archive.entries()[0], kMaxZipTotal - 2);
    ADD_FAILURE() << "counted past the total";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()), "архив ZIP, запись \"a.xml\": распакованные записи вместе больше 4 ГиБ");
  }
}

// A compound file's directory: its sectors in a chain that the allocation table gives.
std::string CompoundFile(const std::vector<std::u16string>& streams, bool loop = false) {
  constexpr std::size_t kSector = 512;
  std::string file(kSector * 3, '\0');  // header, FAT sector 0, directory sector 1
  file.replace(0, 8, kCompoundFileSignature);
  // Writes the low `size` bytes of value, lowest first: 0xFFFE in two bytes becomes FE FF.
  const auto put = [&file](std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) file[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  };
  put(0x1A, 3, 2);
  put(0x1C, 0xFFFE, 2);
  // The sector size as a power of two: 1 << 9 = 512, which must match kSector.
  put(0x1E, 9, 2);
  put(0x2C, 1, 4);           // one FAT sector
  put(0x30, 1, 4);           // the directory in sector 1
  put(0x44, 0xFFFFFFFE, 4);  // no DIFAT sectors
  put(0x4C, 0, 4);           // FAT in sector 0
  // The header has room for 109 FAT sector numbers, from 0x4C up to its end at 512. The unused
  // ones must read as free, since 0 would name sector 0 again.
  for (std::size_t i = 1; i < 109; ++i) put(0x4C + 4 * i, 0xFFFFFFFF, 4);
  put(kSector + 0, 0xFFFFFFFD, 4);             // sector 0: the FAT itself
  // With loop set the directory's chain points back to itself and never reaches its end mark.
  put(kSector + 4, loop ? 1 : 0xFFFFFFFE, 4);  // sector 1: the directory, ending its chain
  // A 512-byte sector holds four entries of 128 bytes, so further names are dropped. Entries
  // differ only in name, name length and type; all their other fields stay zero.
  for (std::size_t k = 0; k < streams.size() && k < 4; ++k) {
    const std::size_t entry = 2 * kSector + 128 * k;
    for (std::size_t i = 0; i < streams[k].size(); ++i) put(entry + 2 * i, streams[k][i], 2);
    // The length is in bytes and includes the closing NUL, which the zero fill provides: "Root
    // Entry" gives (10 + 1) * 2 = 22. A name may have at most 31 units, or it would run into this
    // field.
    put(entry + 0x40, (streams[k].size() + 1) * 2, 2);
    file[entry + 0x42] = k == 0 ? 5 : 2;  // the root, then streams
  }
  return file;
}

TEST(CompoundFile, TellsAnEncryptedPackageByItsStream) {
  EXPECT_TRUE(HoldsEncryptedPackage(CompoundFile({u"Root Entry", u"EncryptionInfo", u"EncryptedPackage"})));
  EXPECT_TRUE(HoldsEncryptedPackage(CompoundFile({u"Root Entry", u"encryptedpackage"})));
  // The whole name has to match: one that merely begins with EncryptedPackage does not count.
  EXPECT_FALSE(HoldsEncryptedPackage(CompoundFile({u"Root Entry", u"Workbook", u"EncryptedPackage2"})));
  EXPECT_THROW(HoldsEncryptedPackage(CompoundFile({u"Root Entry"}, true)), TableFileError);
  // 700 bytes keep the header and part of the FAT sector, but the directory at 1024 is gone.
  EXPECT_THROW(HoldsEncryptedPackage(CompoundFile({u"Root Entry"}).substr(0, 700)), TableFileError);
}

}  // namespace
}  // namespace ap
