#include "core/input_decoding.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/utf8.h"

namespace ap {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Each character here is a single UTF-16 unit, so the samples in both byte orders can be built
// unit by unit. In UTF-8 they take one, two and three bytes (№ takes three).
const Text kSample = u"ИНН\tphone\temail\n1\t+7 (900) 000-00-01\tёлка@пример.рф «№»";

TEST(DecodeInput, ByteOrderMarksDecideAndAreDropped) {
  const std::string utf8 = ToUtf8(kSample);
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (const char16_t c : kSample) {
    le += static_cast<char>(c & 0xFF), le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8), be += static_cast<char>(c & 0xFF);
  }
  // A wrong assumption must lose to the mark. Windows-1251 is the hard case: it would read the
  // mark's bytes as ordinary characters without any error.
  for (const Encoding assumed : {Encoding::Utf8, Encoding::Cp1251, Encoding::Utf16Le}) {
    EXPECT_EQ(DecodeInput("\xEF\xBB\xBF" + utf8, assumed), kSample);
    EXPECT_EQ(DecodeInput(le, assumed), kSample);
    EXPECT_EQ(DecodeInput(be, assumed), kSample);
  }
  EXPECT_EQ(DecodeInput(utf8, Encoding::Utf8), kSample);
  // With the mark cut off, only the assumed encoding is left to decide.
  EXPECT_EQ(DecodeInput(le.substr(2), Encoding::Utf16Le), kSample);
  EXPECT_EQ(DecodeInput("\xEF\xBB\xBF", Encoding::Utf8), u"");
  EXPECT_EQ(DecodeInput("", Encoding::Utf16Le), u"");
}

TEST(DecodeInput, Cp1251CoversTheWholeCodePage) {
  // "Ёё №" and the alphabet's ends, as Russian Windows saves them.
  EXPECT_EQ(DecodeInput("\xA8\xB8 \xB9 \xC0\xDF\xE0\xFF \x88\x96\x98", Encoding::Cp1251),
            u"Ёё № АЯая €–\u0098");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const Text text = DecodeInput(all, Encoding::Cp1251);
  // One unit for each byte, byte 0 included, so the position in the text is the byte's value in
  // the checks below.
  ASSERT_EQ(text.size(), 256u);
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(text[b], b);
  // The alphabet lies in one run: 0xC0 gives U+0410 and 0xFF gives U+0410 + 0x3F = U+044F.
  for (int b = 0xC0; b < 0x100; ++b) EXPECT_EQ(text[b], 0x0410 + (b - 0xC0));
}

// One room serves piece after piece, longer and shorter, whatever the last
// one left in it: cp1251 turned into the UTF-8 of its text, every byte value
// included; UTF-8 given back as it is once checked.
TEST(Utf8OfBytes, GivesTheUtf8OfEachPieceInTheRoomOfTheOneBefore) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::string utf8 = "a\0b\xC2\x80\xDF\xBF\xE0\xA0\x80\xF0\x9F\x98\x80 \xD0\x81"s;
  const struct {
    Encoding encoding;
    std::string bytes;
  } pieces[] = {{Encoding::Cp1251, everyByte + everyByte}, {Encoding::Utf8, utf8}, {Encoding::Cp1251, "\xC0\xFF"},
                {Encoding::Cp1251, ""}, {Encoding::Cp1251, everyByte}};
  ByteBuffer room;
  for (const auto& piece : pieces) {
    Text text;
    DecodeBytes(piece.bytes, piece.encoding, 0, text);
    const std::string_view got = Utf8OfBytes(piece.bytes, piece.encoding, 0, room);
    EXPECT_TRUE(got == ToUtf8(text)) << piece.bytes.size() << " bytes";
    if (piece.encoding == Encoding::Utf8) {
      EXPECT_EQ(got.data(), piece.bytes.data());  // not copied
    }
  }
  EXPECT_EQ(ToUtf8(u"Ђ€№™ЯяЁё\u0098"), Utf8OfBytes("\x80\x88\xB9\x99\xDF\xFF\xA8\xB8\x98", Encoding::Cp1251, 0, room));
  // Characters of three bytes to the end, in fresh room: as much as the room
  // is made for (the sanitizers watch the last one's write).
  for (const std::string_view threeBytes : {"\x88"sv, "\x88\x99\xB9"sv}) {
    ByteBuffer fresh;
    Text text;
    DecodeBytes(threeBytes, Encoding::Cp1251, 0, text);
    EXPECT_EQ(Utf8OfBytes(threeBytes, Encoding::Cp1251, 0, fresh), ToUtf8(text));
  }
  try {
    Utf8OfBytes("ab\xE0\xA0", Encoding::Utf8, 100, room);
    ADD_FAILURE() << "no DecodeError";
  } catch (const DecodeError& error) {
    EXPECT_EQ(error.offset(), 102u);
  }
}

// The values sit at the edges of each sequence length and on both sides of the surrogate range
// (U+D7FF, U+E000). The sv suffix is needed: without it the literal would end at its NUL.
TEST(DecodeInput, Utf8AcceptsEveryPlaneAndKeepsNul) {
  // Three ASCII units, six characters of two and three bytes, two of four bytes (two units each).
  EXPECT_EQ(DecodeInput("a\0b"
                        "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"sv,
                        Encoding::Utf8),
            (Text{u'a', 0, u'b', 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF}));
  EXPECT_EQ(DecodeInput("\xF0\x9F\x98\x80", Encoding::Utf8), u"\U0001F600");
}

// The offset names the byte that cannot continue the sequence, as in E0 80, where E0 may start one
// but 80 may not follow it, hence 1. A sequence cut short by the end is reported at its lead byte
// instead.
TEST(DecodeInput, RejectsMalformedUtf8AtTheOffendingByte) {
  const struct {
    std::string_view bytes;
    std::size_t offset;
  } cases[] = {
      {"ab\x80", 2},                 // continuation byte without a lead
      {"\xC0\xAF", 0},               // overlong
      {"\xC1\xBF", 0},               // overlong
      {"\xE0\x80\xAF", 1},           // overlong three-byte form
      {"\xED\xA0\x80", 1},           // a surrogate
      {"\xF0\x80\x80\xAF", 1},       // overlong four-byte form
      {"\xF4\x90\x80\x80", 1},       // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
      {"x\xE2\x82", 1},              // cut short by the end
      {"\xC8\xE2\xE0\xED", 1},       // cp1251 text read as UTF-8
      {"\xEF\xBB\xBF\xC8", 3},       // offsets count the mark
  };
  for (const auto& c : cases) {
    try {
      DecodeInput(c.bytes, Encoding::Utf8);
      ADD_FAILURE() << "accepted case at " << c.offset;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.offset(), c.offset);
      EXPECT_NE(std::string(e.what()).find("offset " + std::to_string(c.offset)), std::string::npos) << e.what();
    }
  }
}

// The fault that `run` throws, as "offset: message", or "" for none.
template <typename Run>
std::string FaultOf(const Run& run) {
  try {
    run();
    return "";
  } catch (const DecodeError& e) {
    return std::to_string(e.offset()) + ": " + e.what();
  }
}

std::string CheckFault(std::string_view bytes, Encoding assumed) {
  const InputEncoding input = DetectEncoding(bytes, assumed);
  // Passing the mark's size as the base keeps offsets comparable with DecodeInput: in EF BB BF C8
  // the body's fault is at 0, reported as 3.
  return FaultOf([&] { CheckDecodable(bytes.substr(input.markSize), input.encoding, input.markSize); });
}

std::string DecodeFault(std::string_view bytes, Encoding assumed) {
  return FaultOf([&] { DecodeInput(bytes, assumed); });
}

TEST(CheckDecodable, FindsTheFaultThatDecodingFinds) {
  for (const std::string_view bytes : {"ab\x80"sv, "\xEF\xBB\xBF\xC8"sv, "x\xE2\x82"sv, "\xE0\x80\xAF"sv, "ok"sv}) {
    EXPECT_EQ(CheckFault(bytes, Encoding::Utf8), DecodeFault(bytes, Encoding::Utf8));
  }
  // The literal is split because a hex escape would take the following letter a as another digit.
  EXPECT_EQ(CheckFault("\xFF\xFE" "a\0b"sv, Encoding::Utf8), DecodeFault("\xFF\xFE" "a\0b"sv, Encoding::Utf8));
  EXPECT_EQ(CheckFault("\xC8\xE0", Encoding::Cp1251), "");
}

// The check passes runs of one- and two-byte characters a word at a time:
// a fault of any kind at any place in them, whatever the word's alignment,
// is the one decoding finds.
TEST(CheckDecodable, FindsTheFaultThatDecodingFindsAnywhereInARunOfCharacters) {
  const std::string text = ToUtf8(u"Иван Петров, ул. Ёлочная 5\t+7 900 é€ 𝄞 ёлка@пример.рф\n") + "plain ascii text..";
  const std::string_view faults[] = {"\xFF", "\x80", "\xBF", "\xD0", "\xC0\x80", "\xC1\xBF", "\xD0\xD0", "\xE2\x82",
                                     "\xF0\x9F"};
  for (std::size_t at = 0; at <= text.size(); ++at) {
    for (const std::string_view fault : faults) {
      const std::string bytes = text.substr(0, at) + std::string(fault) + text.substr(at);
      ASSERT_EQ(CheckFault(bytes, Encoding::Utf8), DecodeFault(bytes, Encoding::Utf8)) << "at " << at;
    }
    const std::string cut = text.substr(0, at);
    ASSERT_EQ(CheckFault(cut, Encoding::Utf8), DecodeFault(cut, Encoding::Utf8)) << "cut at " << at;
  }
  EXPECT_EQ(CheckFault(text + text, Encoding::Utf8), "");
}

TEST(CheckDecodable, LargeInputsCheckedInPartsReportTheFirstFault) {
  // Checked in two halves on any machine with two cores or more; faults
  // around the place where the second half begins.
  std::string table;
  while (table.size() < (std::size_t{9} << 20)) table += ToUtf8(u"Клиент\t+7 (900) 000-00-01\tёлка@пример.рф\n");
  const std::size_t half = table.size() / 2;
  const std::size_t afterLineFeed = table.find('\n', half) + 1;
  // The faults hit the start of a line, the last byte of a letter, the line feed itself, and both
  // halves at once, where the earlier one must win even though it is listed second.
  const struct {
    std::vector<std::size_t> at;  // bytes replaced by 0xFF
  } cases[] = {{{}}, {{afterLineFeed}}, {{afterLineFeed - 2}}, {{afterLineFeed - 1}}, {{half + 1000}},
               {{half + 1000, half - 1000}}, {{table.size() - 1}}, {{0, table.size() - 1}}};
  for (const auto& c : cases) {
    std::string bytes = table;
    // 0xFF occurs nowhere in valid UTF-8, so each replacement is certain to be a fault.
    for (const std::size_t at : c.at) bytes[at] = '\xFF';
    const std::string fault = DecodeFault(bytes, Encoding::Utf8);
    // Without this, both functions could miss the same fault and still agree.
    EXPECT_EQ(fault.empty(), c.at.empty());
    EXPECT_EQ(CheckFault(bytes, Encoding::Utf8), fault);
  }
}

TEST(DecodeInput, RejectsAnOddNumberOfUtf16Bytes) {
  EXPECT_THROW(DecodeInput("a\0b"sv, Encoding::Utf16Le), DecodeError);
  try {
    DecodeInput("\xFF\xFE" "a\0b"sv, Encoding::Utf8);
    ADD_FAILURE();
  } catch (const DecodeError& e) {
    // Two bytes of mark and one whole pair come first, so the lone last byte is at 4. The error
    // names the encoding the mark gave, not the assumed one.
    EXPECT_EQ(e.offset(), 4u);
    EXPECT_EQ(e.encoding(), Encoding::Utf16Le);
  }
}

TEST(ParseEncodingName, KnowsTheUsualSpellings) {
  EXPECT_EQ(ParseEncodingName("UTF-8"), Encoding::Utf8);
  EXPECT_EQ(ParseEncodingName("utf8"), Encoding::Utf8);
  EXPECT_EQ(ParseEncodingName("CP1251"), Encoding::Cp1251);
  EXPECT_EQ(ParseEncodingName("windows-1251"), Encoding::Cp1251);
  // Without a byte order in the name, UTF-16 means little-endian.
  EXPECT_EQ(ParseEncodingName("utf-16"), Encoding::Utf16Le);
  EXPECT_EQ(ParseEncodingName("latin1"), std::nullopt);
  EXPECT_EQ(ParseEncodingName(""), std::nullopt);
}

}  // namespace
}  // namespace ap
