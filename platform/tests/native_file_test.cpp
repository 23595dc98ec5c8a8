#include "platform/native_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace ap::platform {
namespace {

namespace fs = std::filesystem;

// Files from empty to tens of megabytes, whose pages other cores may make
// ready while they are read, come back byte for byte; so does a start of one.
TEST(ReadWholeFile, GivesEveryByteOfSmallAndLargeFiles) {
  const fs::path folder = fs::temp_directory_path() / "audienceprep-read-whole-file";
  fs::create_directories(folder);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70'001}, std::size_t{41} << 20}) {
    std::string bytes(size, '\0');
    std::uint64_t x = 0x9e3779b97f4a7c15ULL ^ size;
    for (char& byte : bytes) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<char>(x >> 56);
    }
    const fs::path path = folder / ("file-" + std::to_string(size));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(ReadWholeFile(path) == bytes) << size << " bytes";
    EXPECT_TRUE(ReadFileStart(path, 5000) == bytes.substr(0, 5000)) << size << " bytes";
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ap::platform
