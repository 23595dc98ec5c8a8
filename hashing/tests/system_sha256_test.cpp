#include "hashing/system_sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/input_decoding.h"
#include "core/parallel_conversion.h"
#include "core/tests/support/list_conversion.h"

namespace ap {
namespace {

std::string Hex(const Sha256Digest& digest) {
  std::string hex(64, '\0');
  AppendHex(digest, hex.data());
  return hex;
}

// The examples of the standard (FIPS 180-2, appendix B) and NIST's test vectors.
TEST(SystemSha256, GivesTheDigestsOfTheStandardsExamples) {
  const SystemSha256 sha;
  const struct {
    std::string message, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(sha.Hash(c.message)), c.digest) << c.message.substr(0, 60);
}

// A Cyrillic address in capitals and blanks is hashed as the service expects
// it: lower-cased, trimmed, in UTF-8 (hashlib.sha256("иван@почта.рф".encode())).
TEST(SystemSha256, HashesACleanedCyrillicAddressAsHashlibDoes) {
  const SystemSha256 sha;
  testing::StringSink rows, log;
  ConvertTable(Text(u"email\r\n\u00A0ИВАН@ПОЧТА.РФ \r\n"), rows, log, {.hash = &sha});
  EXPECT_EQ(rows.text, "\xEF\xBB\xBF\"email\"\r\n\"e58064d94f89da254b86fdd53f1fda26f2f2bab4aeb0a759e0fd74dc8425739c\"\r\n");
}

std::string DataFile(const char* name) {
  std::ifstream in(std::string(AP_HASHING_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every digest of a converted table, made side by side on several threads in
// stretches of a few rows, is the one Python's hashlib gives for the value
// (values.sha256.csv, made by bench/check_hashes.py --make): a hash that
// threads share must not mix up their values.
TEST(SystemSha256, HashesAConvertedTableOnManyThreadsAsHashlibDoes) {
  const std::string table = DataFile("values.tsv"), expected = DataFile("values.sha256.csv");
  ASSERT_GT(table.size(), 30000u);
  ASSERT_GT(expected.size(), 1400u * 64);
  const Text text = DecodeInput(table, Encoding::Utf8);
  const SystemSha256 sha;
  for (const std::size_t stretch : {std::size_t{1}, std::size_t{40}, std::size_t{700}}) {
    for (const unsigned threads : {2u, 4u, 8u}) {
      testing::StringSink rows, log;
      ConvertTable(text, rows, log, {.hash = &sha, .stretchUnits = stretch, .threads = threads});
      EXPECT_TRUE(rows.text == expected) << "stretch " << stretch << ", threads " << threads;
    }
  }
}

}  // namespace
}  // namespace ap
