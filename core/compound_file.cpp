#include "compound_file.h"

#include <cstdint>
#include <vector>

#include "damaged_file.h"
#include "little_endian.h"
#include "text.h"
#include "text_format.h"

namespace ap {

namespace {

constexpr std::size_t kHeaderSize = 512, kEntrySize = 128, kHeaderFatSlots = 109;
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;  // above it: end of chain, free and special sectors
constexpr int kStreamEntry = 2;

// The fields of a compound file are of 32 bits at most.
std::uint32_t Le(std::string_view bytes, std::size_t at, int size) {
  return static_cast<std::uint32_t>(LittleEndian(bytes, at, size));
}

[[noreturn]] void Fail(TextView what) { throw Damaged(Concat(u"составной файл (OLE): ", what)); }

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {
    if (bytes.size() < kHeaderSize) Fail(u"файл короче заголовка");
    const std::uint32_t shift = Le(bytes, 0x1E, 2);
    if (shift != 9 && shift != 12) Fail(u"неверный размер сектора");
    sectorSize_ = std::size_t{1} << shift;
    // The header fills the first sector.
    sectors_ = bytes.size() > sectorSize_ ? (bytes.size() - 1) / sectorSize_ : 0;
    ReadFatSectors(Le(bytes, 0x2C, 4), Le(bytes, 0x44, 4));
  }

  // The sector after `sector` in its chain.
  std::uint32_t Next(std::uint32_t sector) const {
    const std::size_t perSector = sectorSize_ / 4;
    const std::size_t index = sector / perSector;
    if (index >= fat_.size()) Fail(u"цепочка секторов за пределами таблицы размещения");
    const std::size_t at = Place(fat_[index]) + sector % perSector * 4;
    if (at + 4 > bytes_.size()) Fail(u"таблица размещения обрывается");
    return Le(bytes_, at, 4);
  }

  // The bytes of a regular sector, checked to lie in the file.
  std::string_view Sector(std::uint32_t sector) const {
    return bytes_.substr(Place(sector), sectorSize_);
  }
  std::size_t sectorSize() const { return sectorSize_; }
  std::size_t sectors() const { return sectors_; }

 private:
  // Where a regular sector begins; the last one may be cut short.
  std::size_t Place(std::uint32_t sector) const {
    if (sector > kLastRegular || sector >= sectors_) Fail(Concat(u"сектор ", sector, u" за концом файла"));
    return (static_cast<std::size_t>(sector) + 1) * sectorSize_;
  }

  // The sectors of the allocation table: 109 listed in the header, the rest
  // in a chain of DIFAT sectors.
  void ReadFatSectors(std::uint32_t count, std::uint32_t difat) {
    if (count > sectors_) Fail(u"таблица размещения больше файла");
    for (std::size_t i = 0; i < kHeaderFatSlots && fat_.size() < count; ++i) fat_.push_back(Le(bytes_, 0x4C + 4 * i, 4));
    for (std::size_t hops = 0; fat_.size() < count; ++hops) {
      if (difat > kLastRegular || hops > sectors_) Fail(u"цепочка DIFAT оборвана");
      const std::string_view sector = Sector(difat);
      if (sector.size() < sectorSize_) Fail(u"сектор DIFAT обрывается");
      for (std::size_t at = 0; at + 4 < sectorSize_ && fat_.size() < count; at += 4) fat_.push_back(Le(sector, at, 4));
      difat = Le(sector, sectorSize_ - 4, 4);
    }
  }

  std::string_view bytes_;
  std::size_t sectorSize_ = 512;
  std::size_t sectors_ = 0;
  std::vector<std::uint32_t> fat_;
};

bool IsEncryptedPackageName(std::string_view entry) {
  constexpr std::u16string_view kName = u"EncryptedPackage";
  const std::size_t nameBytes = Le(entry, 0x40, 2);
  if (nameBytes != (kName.size() + 1) * 2) return false;
  Text name;
  for (std::size_t i = 0; i < kName.size(); ++i) name += static_cast<char16_t>(Le(entry, 2 * i, 2));
  return SameIgnoringLatinCase(TextView(name), kName);  // names compare in any letter case
}

}  // namespace

bool HoldsEncryptedPackage(std::string_view bytes) {
  const CompoundFile file(bytes);
  std::uint32_t sector = Le(bytes, 0x30, 4);
  for (std::size_t hops = 0; sector <= kLastRegular; ++hops) {
    if (hops > file.sectors()) Fail(u"цепочка каталога зациклена");
    const std::string_view directory = file.Sector(sector);
    for (std::size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
      const std::string_view entry = directory.substr(at, kEntrySize);
      if (static_cast<unsigned char>(entry[0x42]) == kStreamEntry && IsEncryptedPackageName(entry)) return true;
    }
    sector = file.Next(sector);
  }
  return false;
}

}  // namespace ap
