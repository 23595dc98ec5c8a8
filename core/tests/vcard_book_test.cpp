/*
 * Opens vCard text as a table book and checks the rows it gives against ones written out by hand.
 * Saved exports are compared with their card count, detected encoding and full rows including the
 * header, while short inline cards go through a helper that drops the header, so those cases list
 * card rows alone. Both paths read every row through the same reader and compare row number, cells
 * and notes together. The last test varies the bytes and the encoding argument around one card,
 * and ends with text that must be refused on opening.
 */
#include "core/vcard_book.h"

#include <gtest/gtest.h>

#include "core/table_file.h"
#include "core/utf8.h"
#include "support/encodings.h"
#include "support/workbook_files.h"

namespace ap {
namespace {

using testing::Fixture;
using testing::ReadAllRows;
using testing::ReadRow;
using Rows = std::vector<ReadRow>;

// Row 1 of every book, which fixes the column order of all expected rows: name, organization,
// phones, emails.
const StringList kHeader = {u"Имя", u"Организация", u"phone", u"email"};

// Card k is expected at row k + 1, since the header takes row 1. Several phones or emails of one
// card share a cell, joined by a line break, and a missing earlier field stays as an empty cell so
// that later ones keep their column.
struct BookCase {
  const char* file;
  std::uint64_t cards;
  Encoding encoding;
  Rows rows;  // after the header row
};

// As phones and address books export them: 2.1 in quoted-printable with soft
// line breaks, 3.0 with groups and escapes, 4.0 with tel: URIs, and an old
// phone's Windows-1251.
TEST(VCardBook, ReadsTheCardsOfEveryVersion) {
  const BookCase cases[] = {
      {"android-2.1.vcf",
       3,
       Encoding::Utf8,
       {{2,
         {u"Иван Сергеевич Петров", u"ООО «Ромашка»", u"+7 916 123-45-67\n8 (495) 111-22-33", u"ivan.petrov@mail.ru"},
         {u"Карточка 1: факс и пейджер не использованы: 1"}},
        {3, {u"Мама", u"", u"89031234567"}, {u"Карточка 2: факс и пейджер не использованы: 1"}},
        {4, {u"", u"", u"+79990001122"}, {}}}},
      {"iphone-3.0.vcf",
       2,
       Encoding::Utf8,
       {{2,
         {u"Анна Викторовна Сидорова", u"ООО «Лютик», Отдел продаж", u"+7 (903) 765-43-21\n8 800 555-35-35",
          u"anna@lutik.ru\na.sidorova@lutik.ru"},
         {u"Карточка 1: факс и пейджер не использованы: 1"}},
        {3, {u"Такси", u"", u"+7 (495) 999-99-99"}, {}}}},
      {"contacts-4.0.vcf",
       2,
       Encoding::Utf8,
       {{2,
         {u"Олег Иванов", u"ИП Иванов", u"+7-916-000-11-22\n+7-495-123-45-67", u"oleg@ivanov.example\nOleg.Ivanov@Mail.ru"},
         {u"Карточка 1: факс и пейджер не использованы: 1"}},
        {3, {u"Кузнецова Мария", u"", u"", u"maria@example.org"}, {}}}},
      {"phone-cp1251.vcf", 1, Encoding::Cp1251, {{2, {u"Смирнов Пётр", u"ЗАО «Север»", u"+79161110000"}, {}}}},
  };
  for (const BookCase& c : cases) {
    // Declared before the book, so the bytes outlive it.
    const std::string bytes = Fixture(c.file);
    const auto book = OpenVCardBook(bytes);
    EXPECT_EQ(book->cards(), c.cards) << c.file;
    EXPECT_EQ(book->encoding(), c.encoding) << c.file;
    // The header is compared here too, as row 1 without notes.
    Rows expected = {{1, kHeader, {}}};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(ReadAllRows(*book), expected) << c.file;
  }
}

// Without an encoding the book has to work it out from the bytes; a given one stands for the
// user's choice.
Rows CardRows(const std::string& bytes, std::optional<Encoding> encoding = std::nullopt) {
  Rows rows = ReadAllRows(*OpenVCardBook(bytes, encoding));
  EXPECT_FALSE(rows.empty());
  // EXPECT_FALSE doesn't end the function, so the check is repeated: erasing from an empty vector
  // would be undefined behaviour.
  if (!rows.empty()) rows.erase(rows.begin());  // the header
  return rows;
}

TEST(VCardBook, PropertiesAsTheVersionsWriteThem) {
  const struct {
    const char* what;
    std::string cards;
    // Cells after the last filled one are not listed: a card with a name alone has one cell, and a
    // card of faxes alone has none, just its note. Row numbers count empty cards as well, so a
    // card after an empty first one is row 3.
    Rows rows;
  } cases[] = {
      {"folded lines lose the line break and one blank",
       "BEGIN:VCARD\r\nFN:Ан\r\n на\r\nEMAIL:a@\r\n\tb.ru\r\nEND:VCARD\r\n", {{2, {u"Анна", u"", u"", u"a@b.ru"}}}},
      {"LF and CR line ends", "BEGIN:VCARD\nFN:А\nTEL:1\rEND:VCARD\rBEGIN:VCARD\nFN:Б\nEND:VCARD", {{2, {u"А", u"", u"1"}}, {3, {u"Б"}}}},
      {"quoted-printable soft breaks, lower-case parameters, a bare parameter",
       "BEGIN:VCARD\r\nFN;charset=utf-8;quoted-printable:=D0=90=\r\n=D0=91 =3D\r\nEND:VCARD\r\n", {{2, {u"АБ ="}}}},
      {"escapes", "BEGIN:VCARD\r\nFN:a\\, b\\; c\\\\d\\ne\r\nORG:x\\;y;z\r\nEND:VCARD\r\n", {{2, {u"a, b; c\\d\ne", u"x;y, z"}}}},
      {"N when FN is empty, several given names", "BEGIN:VCARD\r\nFN:\r\nN:Иванов;Иван,Пётр;Ильич;д-р;мл.\r\nEND:VCARD\r\n",
       {{2, {u"Иванов Иван Пётр Ильич"}}}},
      {"tel: URIs without their parameters, in any letter case",
       "BEGIN:VCARD\r\nTEL;VALUE=uri:TEL:+7-900-000-00-01;ext=5;phone-context=x\r\nTEL:tel:+7 900\r\nEND:VCARD\r\n",
       {{2, {u"", u"", u"+7-900-000-00-01\n+7 900"}}}},
      {"faxes and pagers of every spelling are left out and counted",
       "BEGIN:VCARD\r\nTEL;TYPE=fax:1\r\nTEL;TYPE=\"work,FAX\":2\r\nTEL;type=HOME;type=pager:3\r\nTEL;FAX:4\r\nTEL;FAXX:5\r\nEND:VCARD\r\n",
       {{2, {u"", u"", u"5"}, {u"Карточка 1: факс и пейджер не использованы: 4"}}}},
      {"a card of faxes alone is still a row, for its note", "BEGIN:VCARD\r\nTEL;FAX:1\r\nEND:VCARD\r\n",
       {{2, {}, {u"Карточка 1: факс и пейджер не использованы: 1"}}}},
      {"an empty card counts but gives no row", "BEGIN:VCARD\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEMAIL:x@y.ru\r\nEND:VCARD\r\n",
       {{3, {u"", u"", u"", u"x@y.ru"}}}},
      {"a card inside a card (2.1's AGENT) is no part of it",
       "BEGIN:VCARD\r\nFN:Босс\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Секретарь\r\nTEL:2\r\nEND:VCARD\r\nTEL:1\r\nEND:VCARD\r\n",
       {{2, {u"Босс", u"", u"1"}}}},
      {"a card the file ends inside", "BEGIN:VCARD\r\nFN:Последний\r\nTEL:9", {{2, {u"Последний", u"", u"9"}}}},
      {"lines outside cards and lines without a value are passed over",
       "мусор\r\nBEGIN:VCARD\r\nнет двоеточия\r\nFN:А\r\nEND:VCARD\r\nEND:VCARD\r\n", {{2, {u"А"}}}},
      {"group prefixes and quoted parameter values with ':' in them",
       "BEGIN:VCARD\r\nitem1.EMAIL;X-LABEL=\"a:b\":q@w.ru\r\nEND:VCARD\r\n", {{2, {u"", u"", u"", u"q@w.ru"}}}},
  };
  // A failing case doesn't stop the loop, and its description tells which one it was.
  for (const auto& c : cases) EXPECT_EQ(CardRows(c.cards), c.rows) << c.what;
}

TEST(VCardBook, TheEncodingByTheTextRulesWithTheUsersChoice) {
  const Text cards = u"BEGIN:VCARD\r\nFN:Ёлкин\r\nEND:VCARD\r\n";
  const Rows rows = {{2, {u"Ёлкин"}}};
  EXPECT_EQ(CardRows(testing::ToCp1251(cards)), rows);
  // The same card with a little-endian byte order mark, then without one; the big-endian form
  // after them is read with its encoding named.
  EXPECT_EQ(CardRows("\xFF\xFE" + testing::ToUtf16(cards)), rows);
  EXPECT_EQ(CardRows(testing::ToUtf16(cards)), rows);
  EXPECT_EQ(CardRows(testing::ToUtf16(cards, true), Encoding::Utf16Be), rows);
  EXPECT_EQ(CardRows(testing::ToCp1251(cards), Encoding::Cp1251), rows);
  // A CHARSET decides its value's bytes, in a UTF-16 file too when they are quoted-printable.
  EXPECT_EQ(CardRows(testing::ToUtf16(u"BEGIN:VCARD\r\nFN;CHARSET=WINDOWS-1251;ENCODING=QUOTED-PRINTABLE:=DF\r\nEND:VCARD\r\n")),
            (Rows{{2, {u"Я"}}}));
  try {
    // Five whole two-byte letters are followed by a lone lead byte 0xD0, with a line break where
    // its second byte belongs. The text must be refused as damaged UTF-8, not read as
    // Windows-1251, and already on opening, as no row is read here.
    OpenVCardBook("BEGIN:VCARD\r\nFN:" + std::string(20, 'x') + "\xD0\xAF\xD0\xAF\xD0\xAF\xD0\xAF\xD0\xAF\xD0\r\nEND:VCARD\r\n");
    // Reached only if opening didn't throw; without it the test would pass when nothing is
    // refused.
    ADD_FAILURE() << "damaged UTF-8 read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(error.reason(), TableFileError::Reason::DamagedText);
  }
}

}  // namespace
}  // namespace ap
