/*
 * Runs RunConverter in the test's own process and checks its exit status, output bytes and log
 * text. FakeConsole stands in for the standard streams, while the ConverterTest fixture gives each
 * test a folder on disk for input and output files. Many tests share one small table, kTable,
 * whose expected result and log are kResult and kLog, so a change in row format or log wording
 * shows up in several tests at once. The sinks add to their text and are not cleared between runs,
 * which is why a test that converts more than once takes a new FakeConsole for the further runs.
 */
#include "cli/converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/tests/support/encodings.h"
#include "core/utf8.h"

namespace ap::cli {
namespace {

namespace fs = std::filesystem;
using ap::testing::ToCp1251;
using ap::testing::ToUtf16;

// Gathers output in memory. Setting `broken` makes it behave like a full disk: Write throws before
// it adds anything, which keeps to ByteSink's rule of taking all the bytes or throwing.
class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    if (broken) throw IoError("cannot write standard output: No space left on device");
    text += bytes;
  }
  std::string text;
  bool broken = false;
};

// Output and log go to separate sinks, so a test can tell that no log line slipped into the result
// and that a refused run wrote no result at all. Set `input` before the run; left alone, it is an
// empty standard input.
class FakeConsole final : public Console {
 public:
  std::string ReadStandardInput() override { return input; }
  ByteSink& StandardOutput() override { return out; }
  ByteSink& StandardError() override { return err; }
  std::string input;
  StringSink out, err;
};

// The constants from here to kLog are initialised in the order they are defined. kBom has to stay
// above kResult, which is built from it.
const std::string kBom = "\xEF\xBB\xBF";
// The first data row has two valid phones and one e-mail, so it becomes 2 x 1 = 2 result rows. The
// second has a phone that is too short and an empty e-mail, so it gives no row and is counted as
// skipped. Mixed case in a Cyrillic and Latin address checks that both alphabets are lowered.
const Text kTable = u"ИНН\tPhone\tEmail\r\n"
                    u"7700000001\t+7 (900) 000-00-01, 8 900 000-00-02\tОфис@Example.RU\r\n"
                    u"7700000002\t12-34\t\r\n";
const std::string kResult = kBom + ToUtf8(u"\"ИНН\",\"Phone\",\"Email\"\r\n"
                                          u"\"7700000001\",\"79000000001\",\"офис@example.ru\"\r\n"
                                          u"\"7700000001\",\"79000000002\",\"офис@example.ru\"\r\n");
// Row numbers count data rows from 1, leaving out the header, while column positions count from 0:
// Phone is the second column and is told as position 1. The closing warning appears because 2 rows
// are fewer than 100.
const std::string kLog = ToUtf8(u"Найдена колонка phone: позиция 1\n"
                                u"Найдена колонка email: позиция 2\n"
                                u"Строка 1: обработано - телефонов: 2, email: 1, создано строк: 2\n"
                                u"Строка 2: невалидный телефон \"12-34\" - удален\n"
                                u"Строка 2: пропущена (нет валидных телефонов или email)\n"
                                u"--- ИТОГИ ОБРАБОТКИ ---\n"
                                u"Всего строк в новой таблице: 2\n"
                                u"Пропущено строк: 1\n"
                                u"Всего телефонов: 2\n"
                                u"Всего email: 1\n"
                                u"Уникальных телефонов: 2, уникальных email: 1\n"
                                u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100\n");

// The folder is named after the running test, so different tests do not meet in it, but two
// simultaneous runs of the same test would.
class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("audience-prep-test-" + std::string(info->name()));
    // A run that was killed never reached TearDown; what it left would upset the tests that list
    // the folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Gives a path as UTF-8 bytes in a plain string, the form RunConverter takes. An empty name
  // yields the test folder itself with a trailing separator, which the failure tests use as a path
  // that cannot be read or written as a file.
  std::string PathOf(std::u8string_view name) const {
    const std::u8string path = (dir_ / name).u8string();
    return std::string(path.begin(), path.end());
  }
  // Going through u8string makes the path read as UTF-8 on Windows too, where a plain string would
  // be taken in the system code page. Any old content is replaced, and the temporary stream closes
  // the file at the end of the statement, before the converter opens it.
  static void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so comparing with "" does not prove
  // that the file exists.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    // Directory order is unspecified, so the names are sorted by bytes: ASCII names come before
    // Cyrillic ones in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  int Run(std::vector<std::string> args) { return RunConverter(args, console_); }

  fs::path dir_;
  FakeConsole console_;
};

TEST_F(ConverterTest, ConvertsStandardInputToStandardOutputWithTheLogOnStandardError) {
  console_.input = ToUtf8(kTable);
  EXPECT_EQ(Run({}), kConverted);
  EXPECT_EQ(console_.out.text, kResult);
  EXPECT_EQ(console_.err.text, kLog);

  FakeConsole again;
  again.input = ToUtf8(kTable);
  EXPECT_EQ(RunConverter({"-"}, again), kConverted);
  EXPECT_EQ(again.out.text, kResult);
}

// Columns that are neither phone nor e-mail are repeated in each row made from the same source
// row. Two phones and two e-mails give four rows, with the e-mail changing fastest even though its
// column comes first, as in the nested loops of EncodedOutput::AddRows. A row with a phone alone
// is kept with an empty e-mail cell.
TEST_F(ConverterTest, KeepsTheColumnsInTheirOrderWhenEmailComesBeforePhone) {
  console_.input = ToUtf8(u"email\tИмя\tphone\tГород\r\n"
                          u"A@x.ru, b@x.ru\tАнна\t9000000001; 8 900 000-00-02\tМосква\r\n"
                          u"\tБорис\t9000000003\tКазань\r\n");
  EXPECT_EQ(Run({}), kConverted);
  EXPECT_EQ(console_.out.text, kBom + ToUtf8(u"\"email\",\"Имя\",\"phone\",\"Город\"\r\n"
                                              u"\"a@x.ru\",\"Анна\",\"79000000001\",\"Москва\"\r\n"
                                              u"\"b@x.ru\",\"Анна\",\"79000000001\",\"Москва\"\r\n"
                                              u"\"a@x.ru\",\"Анна\",\"79000000002\",\"Москва\"\r\n"
                                              u"\"b@x.ru\",\"Анна\",\"79000000002\",\"Москва\"\r\n"
                                              u"\"\",\"Борис\",\"79000000003\",\"Казань\"\r\n"));
}

// kTable with another delimiter, its cells quoted where they must be.
Text AsCsv(char16_t delimiter) {
  Text csv;
  for (const char16_t c : kTable) csv += c == u'\t' ? delimiter : c;
  const Text phones = u"+7 (900) 000-00-01, 8 900 000-00-02";
  // The two phones are now parted by a line break inside quotes instead of a comma. The result and
  // the row numbers in the log must stay the same, so a reader that ended a row at the quoted
  // break would fail here.
  csv.replace(csv.find(phones), phones.size(), u"\"+7 (900) 000-00-01\r\n8 900 000-00-02\"");
  return csv;
}

TEST_F(ConverterTest, ReadsEveryEncodingAndDelimiterToTheSameResult) {
  // Cases without options test detection; the others test that an option is obeyed, or that a byte
  // order mark overrules it. The "sep=;" line must neither reach the result nor shift the row
  // numbers.
  const struct {
    std::string bytes;
    std::vector<std::string> options;
    std::u16string_view read;  // what the log's first line says was read
  } cases[] = {
      {ToUtf8(kTable), {}, u"UTF-8, разделитель: табуляция"},
      {kBom + ToUtf8(kTable), {}, u"UTF-8, разделитель: табуляция"},
      {"\xFF\xFE" + ToUtf16(kTable), {}, u"UTF-16, разделитель: табуляция"},
      {"\xFE\xFF" + ToUtf16(kTable, /*bigEndian=*/true), {}, u"UTF-16, разделитель: табуляция"},
      {"\xFF\xFE" + ToUtf16(kTable), {"--encoding", "cp1251"}, u"UTF-16, разделитель: табуляция"},  // the mark wins
      {ToUtf16(kTable), {"--encoding", "utf-16"}, u"UTF-16, разделитель: табуляция"},
      {ToUtf16(kTable), {}, u"UTF-16, разделитель: табуляция"},  // no mark: told by its NULs
      {ToCp1251(kTable), {"--encoding=cp1251"}, u"Windows-1251, разделитель: табуляция"},
      {ToCp1251(kTable), {"--encoding", "windows-1251"}, u"Windows-1251, разделитель: табуляция"},
      {ToCp1251(kTable), {}, u"Windows-1251, разделитель: табуляция"},
      {ToCp1251(AsCsv(u';')), {}, u"Windows-1251, разделитель: точка с запятой"},
      {ToUtf8(AsCsv(u',')), {}, u"UTF-8, разделитель: запятая"},
      {ToUtf8(u"sep=;\r\n" + AsCsv(u';')), {}, u"UTF-8, разделитель: точка с запятой"},
      {ToUtf8(AsCsv(u';')), {"--delimiter", "semicolon"}, u"UTF-8, разделитель: точка с запятой"},
      {ToUtf8(AsCsv(u',')), {"--delimiter=comma"}, u"UTF-8, разделитель: запятая"},
  };
  for (const auto& c : cases) {
    const std::string input = PathOf(u8"таблица клиентов.txt");
    WriteFile(input, c.bytes);
    std::vector<std::string> args = c.options;
    args.push_back(input);
    FakeConsole console;
    EXPECT_EQ(RunConverter(args, console), kConverted) << console.err.text;
    EXPECT_EQ(console.out.text, kResult);
    // For a named file one line with the path, encoding and delimiter precedes the log, and the
    // rest equals kLog exactly.
    EXPECT_EQ(console.err.text, "Файл: " + input + " (кодировка " + ToUtf8(c.read) + ")\n" + kLog);
  }
  // Standard input is read the same way, and the log does not name it.
  console_.input = ToCp1251(AsCsv(u';'));
  EXPECT_EQ(Run({}), kConverted);
  EXPECT_EQ(console_.out.text, kResult);
  EXPECT_EQ(console_.err.text, kLog);
}

TEST_F(ConverterTest, AForcedDelimiterCutsTheCellsItsWay) {
  // By itself the header is cut at ";"; forced to ",", the cells are the
  // whole lines, and no column is found.
  console_.input = ToUtf8(AsCsv(u';'));
  EXPECT_EQ(Run({"--delimiter", "comma"}), kNothingToConvert);
  EXPECT_NE(console_.err.text.find("ОШИБКА: Не найдены обязательные колонки"), std::string::npos) << console_.err.text;
}

TEST_F(ConverterTest, WritesTheOutputFileAndReplacesAnOldOne) {
  const std::string input = PathOf(u8"in.tsv"), output = PathOf(u8"результат.csv");
  WriteFile(input, ToUtf8(kTable));
  WriteFile(output, "old content");
  EXPECT_EQ(Run({input, "-o", output}), kConverted);
  EXPECT_EQ(ReadFile(output), kResult);
  EXPECT_EQ(console_.out.text, "");
  // The exact listing shows that no pending file stays beside the target after the commit.
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"in.tsv", "результат.csv"}));

  for (const std::string& form : {"-o" + output, "--output=" + output}) {
    // Emptied first, so the result of the previous form cannot pass for this one's.
    WriteFile(output, "");
    FakeConsole console;
    EXPECT_EQ(RunConverter({form, input}, console), kConverted);
    EXPECT_EQ(ReadFile(output), kResult);
  }
}

TEST_F(ConverterTest, EmptyInputOrMissingColumnsExitThreeButStillWriteTheFile) {
  // Position -1 means the column was not found. A lone line break counts as a table with an empty
  // header, not as empty input. The last case needs its explicit length of 12: without it the
  // string would stop at the leading NUL and merely repeat the first case.
  const struct {
    std::string input;
    std::string log;
  } cases[] = {
      {"", ToUtf8(u"ОШИБКА: Входные данные пусты\n")},
      {"\r\n", ToUtf8(u"Найдена колонка phone: позиция -1\nНайдена колонка email: позиция -1\n"
                      u"ОШИБКА: Не найдены обязательные колонки \"phone\" или \"email\"\nЗаголовки таблицы: \n")},
      {ToUtf8(u"Телефоны клиентов\tадрес\n79000000001\ta@b\n"),
       ToUtf8(u"Найдена колонка phone: позиция -1\nНайдена колонка email: позиция -1\n"
              u"ОШИБКА: Не найдены обязательные колонки \"phone\" или \"email\"\n"
              u"Заголовки таблицы: \"Телефоны клиентов\", \"адрес\"\n")},
      {std::string("\0phone\temail", 12), ToUtf8(u"ОШИБКА: Входные данные пусты\n")},
  };
  for (const auto& c : cases) {
    const std::string output = PathOf(u8"out.csv");
    FakeConsole console;
    console.input = c.input;
    EXPECT_EQ(RunConverter({"-o", output}, console), kNothingToConvert);
    // Exit status 3 is not a failure to write: the output is still committed, holding just the
    // byte order mark.
    EXPECT_EQ(ReadFile(output), kBom);
    EXPECT_EQ(console.err.text, c.log);
  }
}

TEST_F(ConverterTest, DamagedTextFailsWithOffsetAndLineAndLeavesTheOutputAlone) {
  // One byte of a letter lost on the second line of a UTF-8 file.
  const std::string input = PathOf(u8"damaged.txt"), output = PathOf(u8"out.csv");
  std::string bytes = ToUtf8(kTable);
  const std::size_t damaged = bytes.find("Офис");
  bytes.erase(damaged + 1, 1);
  WriteFile(input, bytes);
  WriteFile(output, "precious");
  EXPECT_EQ(Run({input, "-o", output}), kFailed);
  EXPECT_EQ(ReadFile(output), "precious");
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"damaged.txt", "out.csv"}));
  EXPECT_EQ(console_.err.text, "audience-prep: cannot decode \"" + input + "\": not valid UTF-8 at byte offset " +
                                   std::to_string(damaged + 1) + " (line 2): byte 0xD1 is not valid inside a UTF-8 character\n");

  FakeConsole odd;
  // The literal is split because "\xFEa" would be read as one longer hex escape. The offset in the
  // message counts the mark's two bytes, so the lone byte after them is at 2.
  odd.input = "\xFF\xFE" "a";
  EXPECT_EQ(RunConverter({"-o", PathOf(u8"new.csv")}, odd), kFailed);
  EXPECT_EQ(odd.err.text, "audience-prep: cannot decode standard input: not valid UTF-16LE at byte offset 2 (line 1): "
                          "the input ends in the middle of a character (an odd number of bytes)\n");
  EXPECT_FALSE(fs::exists(dir_ / "new.csv"));
}

// The process tests run LibreOffice's refused files; here the refusals name
// the file, or standard input, and write nothing.
TEST_F(ConverterTest, RefusedFilesAreNamedWithWhatToDoAndLeaveTheOutputAlone) {
  const struct {
    std::string_view bytes;
    std::string_view says;
  } cases[] = {
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", " повреждён: составной файл (OLE): файл короче заголовка"},
      {"<?xml version=\"1.0\"?>\r\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">",
       " - таблица XML 2003: сохраните её как .xlsx или CSV"},
      {"<?xml version=\"1.0\"?><office:document>", " - таблица Excel или OpenDocument: сохраните её как CSV"},
  };
  const std::string output = PathOf(u8"out.csv");
  for (const auto& c : cases) {
    // The name ends in .xls in every case, so the differing refusals must come from the content.
    // Standard input, with no name to go by, gets the same wording.
    const std::string input = PathOf(u8"Клиенты 2024.xls");
    WriteFile(input, c.bytes);
    WriteFile(output, "precious");
    FakeConsole console;
    EXPECT_EQ(RunConverter({input, "-o", output}, console), kFailed);
    EXPECT_EQ(console.err.text, "audience-prep: Файл \"" + input + "\"" + std::string(c.says) + "\n");
    EXPECT_EQ(ReadFile(output), "precious");

    FakeConsole piped;
    piped.input = c.bytes;
    EXPECT_EQ(RunConverter({}, piped), kFailed);
    EXPECT_EQ(piped.err.text, "audience-prep: Файл \"стандартный ввод\"" + std::string(c.says) + "\n");
    // Not even the byte order mark is out, so the refusal has to come before the first write.
    EXPECT_EQ(piped.out.text, "");
  }
}

TEST_F(ConverterTest, UnreadableInputsFailWithTheNameAndTheCause) {
  const std::string missing = PathOf(u8"нет такого.tsv");
  EXPECT_EQ(Run({missing}), kFailed);
  // A search from position 0 tests for a prefix; the cause that follows is left open because its
  // wording depends on the system.
  EXPECT_EQ(console_.err.text.rfind("audience-prep: cannot read \"" + missing + "\": ", 0), 0u) << console_.err.text;

  FakeConsole folder;
  EXPECT_EQ(RunConverter({PathOf(u8"")}, folder), kFailed);
  EXPECT_NE(folder.err.text.find("folder"), std::string::npos) << folder.err.text;
  EXPECT_EQ(folder.out.text, "");
}

TEST_F(ConverterTest, UnwritableOutputsFailAndLeaveNothingBehind) {
  const std::string input = PathOf(u8"in.tsv");
  WriteFile(input, ToUtf8(kTable));
  // One target lies in a folder that does not exist, the other is a folder itself. The input is
  // valid, so the failure can only come from the output.
  const std::string targets[] = {PathOf(u8"no such folder/out.csv"), PathOf(u8"")};
  for (const std::string& target : targets) {
    FakeConsole console;
    EXPECT_EQ(RunConverter({input, "-o", target}, console), kFailed);
    EXPECT_NE(console.err.text.find("cannot write \"" + target + "\""), std::string::npos) << console.err.text;
  }
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"in.tsv"});
}

TEST_F(ConverterTest, FailingStandardOutputIsReportedAsAFailure) {
  console_.input = ToUtf8(kTable);
  // Only standard output breaks; standard error still works and carries the message.
  console_.out.broken = true;
  EXPECT_EQ(Run({}), kFailed);
  EXPECT_NE(console_.err.text.find("cannot write standard output"), std::string::npos);
}

TEST_F(ConverterTest, LargeInputStreamsWholeInPieces) {
  // More than one output piece, so rows cross the streaming buffer's boundary.
  std::string input = "phone\temail\tnote\n";
  std::string expected = kBom + "\"phone\",\"email\",\"note\"\r\n";
  for (int i = 0; i < 40000; ++i) {
    // Starting at 1000000 keeps the number at seven digits, so each phone has eleven: 89001000000
    // comes out as 79001000000. The input is about 1.84 million bytes, more than the 1048576 units
    // of a default stretch in ParallelSettings, so a row lost, repeated or misplaced at a seam
    // would show in the comparison.
    const std::string n = std::to_string(1000000 + i);
    input += "8900" + n + "\tU" + n + "@Example.com\tnote " + n + "\n";
    expected += "\"7900" + n + "\",\"u" + n + "@example.com\",\"note " + n + "\"\r\n";
  }
  console_.input = input;
  EXPECT_EQ(Run({}), kConverted);
  EXPECT_EQ(console_.out.text, expected);
}

TEST_F(ConverterTest, WrongUsageExitsTwoWithTheUsageLine) {
  // Covers unknown options, a second input, missing, empty or unknown values, and a value given to
  // an option that takes none. Delimiters are chosen by name, so the character ";" itself is
  // refused.
  const std::vector<std::string> cases[] = {
      {"--bogus"}, {"-x"}, {"a.tsv", "b.tsv"}, {"-o"}, {"--encoding"}, {"--encoding", "latin1"},
      {"--output="}, {"--help=yes"}, {"--delimiter"}, {"--delimiter", "pipe"}, {"--delimiter=;"},
  };
  for (const auto& args : cases) {
    FakeConsole console;
    EXPECT_EQ(RunConverter(args, console), kUsageError) << args[0];
    EXPECT_NE(console.err.text.find("usage: audience-prep"), std::string::npos) << console.err.text;
    EXPECT_EQ(console.out.text, "");
  }
}

TEST_F(ConverterTest, HelpAndVersionGoToStandardOutput) {
  // The console's input is empty, which would end a conversion with status 3; status 0 shows that
  // none was run.
  EXPECT_EQ(Run({"--help"}), kConverted);
  EXPECT_NE(console_.out.text.find("--encoding"), std::string::npos);
  EXPECT_NE(console_.out.text.find("--delimiter"), std::string::npos);
  FakeConsole version;
  EXPECT_EQ(RunConverter({"--version"}, version), kConverted);
  EXPECT_EQ(version.out.text.rfind("audience-prep ", 0), 0u);
}

TEST_F(ConverterTest, DoubleDashMakesADashNameAnInput) {
  const std::string input = PathOf(u8"-table.tsv");
  WriteFile(input, ToUtf8(kTable));
  // The argument must itself begin with a dash, so it has to be a relative name, found through the
  // working folder. That folder belongs to the whole process, and dir_ must be left again before
  // TearDown, since Windows will not remove a folder that is in use as the current one.
  fs::current_path(dir_);
  EXPECT_EQ(Run({"--", "-table.tsv"}), kConverted);
  EXPECT_EQ(console_.out.text, kResult);
  fs::current_path(dir_.parent_path());
}

}  // namespace
}  // namespace ap::cli
