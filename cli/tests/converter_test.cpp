#include "cli/converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/utf8.h"

namespace ap::cli {
namespace {

namespace fs = std::filesystem;

class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    if (broken) throw IoError("cannot write standard output: No space left on device");
    text += bytes;
  }
  std::string text;
  bool broken = false;
};

class FakeConsole final : public Console {
 public:
  std::string ReadStandardInput() override { return input; }
  ByteSink& StandardOutput() override { return out; }
  ByteSink& StandardError() override { return err; }
  std::string input;
  StringSink out, err;
};

const std::string kBom = "\xEF\xBB\xBF";
const Text kTable = u"ИНН\tPhone\tEmail\r\n"
                    u"7700000001\t+7 (900) 000-00-01, 8 900 000-00-02\tОфис@Example.RU\r\n"
                    u"7700000002\t12-34\t\r\n";
const std::string kResult = kBom + ToUtf8(u"\"ИНН\",\"Phone\",\"Email\"\r\n"
                                          u"\"7700000001\",\"79000000001\",\"Офис@example.ru\"\r\n"
                                          u"\"7700000001\",\"79000000002\",\"Офис@example.ru\"\r\n");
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

std::string Utf16Le(TextView text) {
  std::string bytes;
  for (const char16_t c : text) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  return bytes;
}

std::string Cp1251(TextView text) {
  std::string bytes;
  for (const char16_t c : text) {
    if (c < 0x80) bytes += static_cast<char>(c);
    else if (c >= 0x0410 && c <= 0x044F) bytes += static_cast<char>(0xC0 + (c - 0x0410));
    else ADD_FAILURE() << "no cp1251 byte for U+" << std::hex << static_cast<int>(c);
  }
  return bytes;
}

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("audience-prep-test-" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(std::u8string_view name) const {
    const std::u8string path = (dir_ / name).u8string();
    return std::string(path.begin(), path.end());
  }
  static void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary) << bytes;
  }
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

TEST_F(ConverterTest, ReadsEveryEncodingToTheSameResult) {
  const struct {
    std::string bytes;
    std::vector<std::string> options;
  } cases[] = {
      {ToUtf8(kTable), {}},
      {kBom + ToUtf8(kTable), {}},
      {"\xFF\xFE" + Utf16Le(kTable), {}},
      {"\xFF\xFE" + Utf16Le(kTable), {"--encoding", "cp1251"}},  // the mark wins
      {Utf16Le(kTable), {"--encoding", "utf-16"}},
      {Cp1251(kTable), {"--encoding=cp1251"}},
      {Cp1251(kTable), {"--encoding", "windows-1251"}},
  };
  for (const auto& c : cases) {
    const std::string input = PathOf(u8"таблица.txt");
    WriteFile(input, c.bytes);
    std::vector<std::string> args = c.options;
    args.push_back(input);
    FakeConsole console;
    EXPECT_EQ(RunConverter(args, console), kConverted) << console.err.text;
    EXPECT_EQ(console.out.text, kResult);
    EXPECT_EQ(console.err.text, kLog);
  }
}

TEST_F(ConverterTest, WritesTheOutputFileAndReplacesAnOldOne) {
  const std::string input = PathOf(u8"in.tsv"), output = PathOf(u8"результат.csv");
  WriteFile(input, ToUtf8(kTable));
  WriteFile(output, "old content");
  EXPECT_EQ(Run({input, "-o", output}), kConverted);
  EXPECT_EQ(ReadFile(output), kResult);
  EXPECT_EQ(console_.out.text, "");
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"in.tsv", "результат.csv"}));

  for (const std::string& form : {"-o" + output, "--output=" + output}) {
    WriteFile(output, "");
    FakeConsole console;
    EXPECT_EQ(RunConverter({form, input}, console), kConverted);
    EXPECT_EQ(ReadFile(output), kResult);
  }
}

TEST_F(ConverterTest, EmptyInputOrMissingColumnsExitThreeButStillWriteTheFile) {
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
    EXPECT_EQ(ReadFile(output), kBom);
    EXPECT_EQ(console.err.text, c.log);
  }
}

TEST_F(ConverterTest, UndecodableInputFailsWithOffsetAndHintAndLeavesTheOutputAlone) {
  const std::string input = PathOf(u8"ansi.txt"), output = PathOf(u8"out.csv");
  WriteFile(input, Cp1251(kTable));
  WriteFile(output, "precious");
  EXPECT_EQ(Run({input, "-o", output}), kFailed);
  EXPECT_EQ(ReadFile(output), "precious");
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"ansi.txt", "out.csv"}));
  const std::string& message = console_.err.text;
  EXPECT_NE(message.find("\"" + input + "\""), std::string::npos) << message;
  EXPECT_NE(message.find("byte offset 1"), std::string::npos) << message;
  EXPECT_NE(message.find("--encoding cp1251"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;

  FakeConsole odd;
  odd.input = "\xFF\xFE" "a";
  EXPECT_EQ(RunConverter({"-o", PathOf(u8"new.csv")}, odd), kFailed);
  EXPECT_NE(odd.err.text.find("standard input"), std::string::npos) << odd.err.text;
  EXPECT_FALSE(fs::exists(dir_ / "new.csv"));
}

TEST_F(ConverterTest, UnreadableInputsFailWithTheNameAndTheCause) {
  const std::string missing = PathOf(u8"нет такого.tsv");
  EXPECT_EQ(Run({missing}), kFailed);
  EXPECT_EQ(console_.err.text.rfind("audience-prep: cannot read \"" + missing + "\": ", 0), 0u) << console_.err.text;

  FakeConsole folder;
  EXPECT_EQ(RunConverter({PathOf(u8"")}, folder), kFailed);
  EXPECT_NE(folder.err.text.find("folder"), std::string::npos) << folder.err.text;
  EXPECT_EQ(folder.out.text, "");
}

TEST_F(ConverterTest, UnwritableOutputsFailAndLeaveNothingBehind) {
  const std::string input = PathOf(u8"in.tsv");
  WriteFile(input, ToUtf8(kTable));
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
  console_.out.broken = true;
  EXPECT_EQ(Run({}), kFailed);
  EXPECT_NE(console_.err.text.find("cannot write standard output"), std::string::npos);
}

TEST_F(ConverterTest, LargeInputStreamsWholeInPieces) {
  // More than one output piece, so rows cross the streaming buffer's boundary.
  std::string input = "phone\temail\tnote\n";
  std::string expected = kBom + "\"phone\",\"email\",\"note\"\r\n";
  for (int i = 0; i < 40000; ++i) {
    const std::string n = std::to_string(1000000 + i);
    input += "8900" + n + "\tU" + n + "@Example.com\tnote " + n + "\n";
    expected += "\"7900" + n + "\",\"u" + n + "@example.com\",\"note " + n + "\"\r\n";
  }
  console_.input = input;
  EXPECT_EQ(Run({}), kConverted);
  EXPECT_EQ(console_.out.text, expected);
}

TEST_F(ConverterTest, WrongUsageExitsTwoWithTheUsageLine) {
  const std::vector<std::string> cases[] = {
      {"--bogus"}, {"-x"}, {"a.tsv", "b.tsv"}, {"-o"}, {"--encoding"}, {"--encoding", "latin1"},
      {"--output="}, {"--help=yes"},
  };
  for (const auto& args : cases) {
    FakeConsole console;
    EXPECT_EQ(RunConverter(args, console), kUsageError) << args[0];
    EXPECT_NE(console.err.text.find("usage: audience-prep"), std::string::npos) << console.err.text;
    EXPECT_EQ(console.out.text, "");
  }
}

TEST_F(ConverterTest, HelpAndVersionGoToStandardOutput) {
  EXPECT_EQ(Run({"--help"}), kConverted);
  EXPECT_NE(console_.out.text.find("--encoding"), std::string::npos);
  FakeConsole version;
  EXPECT_EQ(RunConverter({"--version"}, version), kConverted);
  EXPECT_EQ(version.out.text.rfind("audience-prep ", 0), 0u);
}

TEST_F(ConverterTest, DoubleDashMakesADashNameAnInput) {
  const std::string input = PathOf(u8"-table.tsv");
  WriteFile(input, ToUtf8(kTable));
  fs::current_path(dir_);
  EXPECT_EQ(Run({"--", "-table.tsv"}), kConverted);
  EXPECT_EQ(console_.out.text, kResult);
  fs::current_path(dir_.parent_path());
}

}  // namespace
}  // namespace ap::cli
