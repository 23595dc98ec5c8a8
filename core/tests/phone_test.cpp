#include "core/phone.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace ap {
namespace {

// The rules read UTF-8 bytes as they read UTF-16 units: every case is
// checked both ways, and the UTF-16 result is what the case expects.
Text Normalized(TextView input) {
  const Text wide = NormalizePhone(input);
  BasicPhoneDigits<char> digits;
  const std::string narrow = NormalizePhoneInto(ToUtf8(input), digits) ? std::string(digits.begin(), digits.end()) : "";
  EXPECT_EQ(narrow, ToUtf8(wide)) << "the UTF-8 of " << ToUtf8(input);
  return wide;
}

bool Scientific(TextView value) {
  const bool wide = IsScientificNumber(value);
  EXPECT_EQ(IsScientificNumber(ToUtf8(value)), wide) << "the UTF-8 of " << ToUtf8(value);
  return wide;
}

TEST(NormalizePhone, KeepsTheDigitsAndBringsThemToElevenStartingWithSeven) {
  const struct {
    std::u16string_view input;
    std::u16string_view expected;
  } cases[] = {
      {u"", u""},
      {u"abc", u""},
      {u"111-11-11", u""},
      {u"(222) 222-22-2", u""},
      {u"(333) 333-33-33", u"73333333333"},
      {u"7000000000", u"77000000000"},
      {u"8000000000", u"78000000000"},
      {u"+7 (111) 1l1-11-11", u""},  // ten digits after a "+": one is missing
      {u"8 (444) 444-44-44", u"74444444444"},
      {u"+7 (555) 555-55-55", u"75555555555"},
      {u"+8 (666) 666-66-66", u"76666666666"},
      {u"tel. 8-000-000-00-00", u"70000000000"},
      {u"9 (777) 777-77-77", u""},
      {u"0 000 000 00 00", u""},
      {u"+7 (999) 999-99-99 ext. 1", u"79999999999"},  // the extension left out
      {u"11111111111111111111", u""},
      {u"79001234567", u"79001234567"},
      {u"7900123456a7", u"79001234567"},
      {u"  89001234567  ", u"79001234567"},
      {u"\uFF17\uFF19\uFF10\uFF10\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17", u""},  // full-width digits
      {u"\u0667\u0669\u0660\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667", u""},  // Arabic-Indic digits
      {u"+7 900 123\u00A045 67", u"79001234567"},
      {std::u16string_view(u"7\0" u"9001234567", 12), u"79001234567"},  // a NUL is just another non-digit here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Normalized(c.input), c.expected) << "input: " << ToUtf8(c.input);
  }
}

TEST(NormalizePhone, TenDigitsAlwaysPassWhateverTheirFirstDigit) {
  for (char16_t first = u'0'; first <= u'9'; ++first) {
    const Text input = Text(1, first) + u"123456789";
    EXPECT_EQ(Normalized(input), u"7" + input);
  }
}

TEST(NormalizePhone, ElevenDigitsPassOnlyWithSevenOrEightFirst) {
  for (char16_t first = u'0'; first <= u'9'; ++first) {
    const Text input = Text(1, first) + u"9001234567";
    const Text expected = (first == u'7' || first == u'8') ? u"79001234567" : u"";
    EXPECT_EQ(Normalized(input), expected) << static_cast<char>(first);
  }
}

TEST(NormalizePhone, TwelveOrMoreDigitsNeverPass) {
  for (std::size_t length = 12; length <= 40; ++length) {
    EXPECT_EQ(Normalized(Text(length, u'7')), u"") << length;
    EXPECT_EQ(Normalized(u"+7 " + Text(length - 1, u'8')), u"") << length;
  }
}

// Numbers as exports write them: an extension after the number is left out,
// a "+" before ten digits says one is missing, and the scientific form of a
// number whose digits the spreadsheet lost is told apart.
TEST(NormalizePhone, LeavesOutExtensionsAndTakesNoTenDigitsAfterAPlus) {
  const struct {
    std::u16string_view input;
    std::u16string_view expected;
  } cases[] = {
      {u"8 (916) 123-45-67 доб. 12", u"79161234567"},
      {u"+7 916 1234567 ext 12", u"79161234567"},
      {u"8 916 123-45-67 #12", u"79161234567"},
      {u"8 916 123-45-67 (доб. 123)", u"79161234567"},
      {u"89161234567доб.12", u"79161234567"},
      {u"8 916 123 45 67 вн. 4", u"79161234567"},
      {u"8 916 123 45 67 Ext. 123456", u"79161234567"},
      {u"8 916 123 45 67 x12", u"79161234567"},
      {u"8 916 123 45 67 Х 12 (секретарь)", u"79161234567"},  // Cyrillic Х; the rest goes with it
      {u"916 123 45 67 доб 5", u"79161234567"},                // after ten digits too
      {u"8 916 123 45 67 доб 1234567", u""},                   // seven digits are no extension
      {u"8 916 123 45 67 доб", u"79161234567"},                // a marker without digits: a word, dropped
      {u"#1 8 916 123-45-67", u""},                            // a marker before the number: as it is
      {u"8 916 12 доб 34 567", u"79161234567"},                // not after the number: dropped as any word
      {u"+7 916 123 45 6", u""},                               // a digit missing after "+7"
      {u"+ 916 123 45 67", u""},
      {u"916 123 45 67", u"79161234567"},
      {u"(+7) 916 123 45 67", u"79161234567"},
      {u"+8 916 123-45-67", u"79161234567"},
      {u"7,91612E+10", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Normalized(c.input), c.expected) << "input: " << ToUtf8(c.input);
}

TEST(IsScientificNumber, TellsExcelsDisplayOfALongNumber) {
  for (const std::u16string_view yes : {u"7,91612E+10", u"7.9E+10", u"7,9е+10", u"7,91612Е+10", u" 8E10 ", u"-1,5e-3"}) {
    EXPECT_TRUE(Scientific(yes)) << ToUtf8(yes);
  }
  for (const std::u16string_view no : {u"79161234567", u"7,9", u"E+10", u"7,E+10", u"7,9E", u"7,9E+10 доб. 1", u""}) {
    EXPECT_FALSE(Scientific(no)) << ToUtf8(no);
  }
}

// Which values make a column without a header a phone column.
TEST(LooksLikePhone, TakesNumbersWrittenAsPhonesAndNotDatesTimesOrTaxNumbers) {
  const struct {
    std::u16string_view value;
    bool phone;
  } cases[] = {
      {u"89001234567", true},        {u"+7 (900) 123-45-67", true}, {u"9001234567", true},
      {u"(495) 123-45-67", true},    {u"8.900.123.45.67", true},    {u"495 1234567", true},
      {u"7701234567", false},        // a bare tax number: ten digits, not starting with 9
      {u"01.12.2026", false},        {u"12:30", false},             {u"2026-12-01 12:30", false},
      {u"тел. 89001234567", false},  {u"12-34", false},             {u"", false},
      {u"+7\u00A0900\u00A0123\u00A04567", true},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikePhone(c.value), c.phone) << ToUtf8(c.value);
}

}  // namespace
}  // namespace ap
