/*
 * Turns the words of a command line into one conversion and its exit status. The words are first
 * parsed into options or a usage error; with valid options the whole input is read and recognised
 * before the output file object exists, then converted, and the output is committed last. Results
 * and help go to the output file or standard output, while the log and failures go to standard
 * error, so a piped result stays free of messages. Table refusals are reworded as IoError on the
 * way up, and the outermost function turns exceptions into a message and the failure status.
 */
#include "converter.h"

#include <new>
#include <optional>
#include <variant>

#include "core/file_kind.h"
#include "core/input_decoding.h"
#include "core/input_file.h"
#include "core/text_format.h"
#include "core/utf8.h"
#include "hashing/system_sha256.h"

namespace ap::cli {

namespace {

constexpr std::string_view kProgram = "audience-prep";
// Written alone to standard error after a usage error, and in front of kHelp on standard output
// for --help; an option added to the parser belongs in both texts.
constexpr std::string_view kUsage =
    "usage: audience-prep [--encoding utf-8|cp1251|utf-16] [--delimiter tab|semicolon|comma]\n"
    "                     [--sheet NAME|N] [--hash sha256] [-o FILE] [INPUT]\n";
// Starts with an empty line because it is printed straight after kUsage. The exit statuses
// described at its end are the ones Run and RunConverter return, so the two have to change
// together.
constexpr std::string_view kHelp =
    "\n"
    "Converts a table with phone and e-mail columns into the CSV file that Yandex\n"
    "Audiences takes: one row for each phone and e-mail pair of a source row, phones\n"
    "as 11 digits starting with 7, e-mails trimmed and in lower case. The table is\n"
    "tab-separated text, a CSV file separated by \";\" or \",\", a sheet of an .xlsx or\n"
    ".ods workbook, a table of an HTML page (as CRMs save their \"Excel\" exports under\n"
    ".xls) or a vCard address book, told by the file's bytes, not its name. The\n"
    "columns are headed \"phone\" and \"email\", or as CRMs head them (\"Телефон\",\n"
    "\"Мобильный телефон\", \"E-mail\", \"Эл. почта\"...: several of a kind are joined); a\n"
    "table with only one of the two kinds gives a file of that kind alone.\n"
    "\n"
    "  INPUT              the table; absent or \"-\" reads standard input\n"
    "  -o, --output FILE  write the result here; it replaces FILE only once complete.\n"
    "                     Without it the result goes to standard output.\n"
    "  --encoding NAME    how a text INPUT (a table, an HTML page that names no\n"
    "                     charset, a vCard without CHARSET) is encoded when it\n"
    "                     starts with no byte order mark: utf-8, cp1251 (ANSI text\n"
    "                     of Russian Windows) or utf-16 (little-endian). Without it\n"
    "                     the encoding is told by the bytes: UTF-16 by its NULs,\n"
    "                     UTF-8 when valid, otherwise cp1251; UTF-8 with a few bad\n"
    "                     bytes is refused as damaged\n"
    "  --delimiter NAME   what separates the cells of a text table: tab, semicolon or\n"
    "                     comma. Without it a first line \"sep=;\" (as Excel writes\n"
    "                     it) names it, or else the first rows tell: the one under\n"
    "                     which a header names a phone or e-mail column and the rows\n"
    "                     below have its cells most often, or the one that gives the\n"
    "                     most cells\n"
    "  --sheet NAME|N     the sheet of a workbook (the table of an HTML page) to\n"
    "                     convert: the one named NAME, else the N-th visible one,\n"
    "                     counting from 1. Without it, the first visible sheet whose\n"
    "                     header (below title lines too) or list shows a phone or\n"
    "                     e-mail column; the log names the sheet taken and the other\n"
    "                     sheets that show contacts\n"
    "  --hash sha256      write every phone and e-mail as its SHA-256: 64 lower-case\n"
    "                     hexadecimal digits of the number's 11 digits or of the\n"
    "                     address (lower case, trimmed); the file holds these columns\n"
    "                     alone. Upload it with the option \"Хешированные данные\" on\n"
    "                     and SHA-256 chosen.\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Title lines above the header are left out; a table without a header is read\n"
    "as a list when its columns show phones or addresses. A workbook's numbers are\n"
    "written as a Russian spreadsheet shows them (79161234567, 1234,5), dates as\n"
    "ДД.ММ.ГГГГ ЧЧ:ММ. Refused: Excel 97-2003 files (.xls), .xlsb, XML Spreadsheet\n"
    "2003 and workbooks protected by a password (save them as .xlsx or CSV).\n"
    "The log of the conversion goes to standard error, one line each; for a named\n"
    "INPUT it starts with the file and how it was read (its encoding and delimiter,\n"
    "or its sheet).\n"
    "Exit status: 0 converted; 3 the input was empty or has neither a phone nor an\n"
    "e-mail column (the result file is written all the same); 1 the input could not\n"
    "be read, is refused or has no such sheet, or the result could not be written;\n"
    "2 wrong usage.\n";

// The defaults stand for a call without arguments: standard input to standard output. An empty
// optional means that the option was not given; for encoding, delimiter and sheet that emptiness
// is passed on to InputFile, which then chooses by itself.
struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  std::optional<Encoding> encoding;
  std::optional<char16_t> delimiter;
  std::optional<std::string> sheet;
  bool hash = false;
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

// Matches the exact lower-case names only, so "Tab" or ";" gives nullopt, which the caller turns
// into a usage error.
std::optional<char16_t> ParseDelimiterName(std::string_view name) {
  if (name == "tab") return kTab;
  if (name == "semicolon") return u';';
  if (name == "comma") return kComma;
  return std::nullopt;
}

// Returns the options, or the reason why the words make no sense.
std::variant<Options, UsageError> ParseArguments(const std::vector<std::string>& args) {
  Options options;
  // inputSeen is kept apart from options.input because the default "-" looks the same as a "-"
  // that was typed; without it "- table.csv" would pass as one input.
  bool inputSeen = false, onlyInputsFollow = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is an input, not an option, so it is tested before anything that looks at the
    // leading dash. After "--" every word lands here, which is how a file named "-table.csv" can
    // be given.
    if (onlyInputsFollow || arg == "-" || !arg.starts_with("-")) {
      if (inputSeen) return UsageError{"only one INPUT may be given"};
      inputSeen = true;
      options.input = arg;
      continue;
    }
    if (arg == "--") {
      onlyInputsFollow = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      // Parsing goes on after --help and --version, so a wrong word later in the line still yields
      // a usage error instead of the help.
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }

    // The options that take a value: "--name value", "--name=value", "-o value", "-ovalue".
    std::string name = arg;
    std::optional<std::string> value;
    // The split is at the first "=": "--sheet=a=b" gives the name "--sheet" and the value "a=b".
    // The short form has no "=" syntax: "-oout.csv" gives "out.csv", and "-o=x" gives "=x".
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (arg.starts_with("-o") && arg.size() > 2) {
      name = "-o";
      value = arg.substr(2);
    }
    // Checked before a value is looked for, so an unknown last word is reported as unknown and not
    // as lacking a value. The flags end up here too when written with a value, as in "--help=1".
    if (name != "-o" && name != "--output" && name != "--encoding" && name != "--delimiter" && name != "--sheet" &&
        name != "--hash") {
      return UsageError{"unknown option " + arg};
    }
    if (!value) {
      // The next word is taken whatever it looks like, even with a leading dash, and ++i keeps the
      // loop from reading it again as an input or option.
      if (i + 1 == args.size()) return UsageError{name + " needs a value"};
      value = args[++i];
    }

    if (name == "--encoding") {
      const auto encoding = ParseEncodingName(*value);
      // An option given twice is no error: the later value replaces the earlier one, unlike a
      // second INPUT.
      if (!encoding) return UsageError{"unknown encoding \"" + *value + "\"; use utf-8, cp1251 or utf-16"};
      options.encoding = *encoding;
    } else if (name == "--delimiter") {
      const auto delimiter = ParseDelimiterName(*value);
      if (!delimiter) return UsageError{"unknown delimiter \"" + *value + "\"; use tab, semicolon or comma"};
      options.delimiter = *delimiter;
    } else if (name == "--sheet") {
      // Only "--sheet=" or an empty quoted word gets here with an empty value; a missing one was
      // refused above.
      if (value->empty()) return UsageError{"--sheet needs a sheet's name or number"};
      options.sheet = *value;
    } else if (name == "--hash") {
      if (*value != "sha256") return UsageError{"unknown hash \"" + *value + "\"; sha256 is the one the service takes"};
      options.hash = true;
    } else {
      if (value->empty()) return UsageError{name + " needs a file name"};
      options.output = *value;
    }
  }
  return options;
}

// A path as the log names it; a name in no valid UTF-8 (Linux allows it) is
// shown byte by byte.
Text PathText(const std::string& path) {
  try {
    return DecodeInput(path, Encoding::Utf8);
  } catch (const DecodeError&) {
    return DecodeInput(path, Encoding::Cp1251);
  }
}

// "1 "Сводка", 2 "Клиенты", "Служебный" (скрытый)": the places that --sheet N counts.
Text SheetList(const std::vector<SheetInfo>& sheets) {
  Text list;
  std::size_t place = 0;
  for (const SheetInfo& sheet : sheets) {
    if (!list.empty()) list += u", ";
    // Only visible sheets advance the count, so a hidden sheet between two visible ones leaves
    // them numbered 1 and 2 and is shown by name alone.
    if (sheet.visible) {
      AppendAll(list, ++place, u" \"", sheet.name, u"\"");
    } else {
      AppendAll(list, u"\"", sheet.name, u"\" (скрытый)");
    }
  }
  return list;
}

// Why the input is not read, in the user's words.
std::string Refusal(const Options& options, const TableFileError& error) {
  // Shared by ReadInput and Run, since a table can be refused both when it is opened and while it
  // is converted. Damaged text and unsupported spreadsheets have wordings of their own; every
  // other reason goes to WorkbookRefusalMessage.
  const bool fromStdin = options.input == "-";
  const Text name = fromStdin ? Text(u"стандартный ввод") : PathText(options.input);
  if (error.reason() == TableFileError::Reason::DamagedText) {
    return "cannot decode " + (fromStdin ? std::string("standard input") : "\"" + options.input + "\"") + ": " +
           error.what();
  }
  if (error.reason() == TableFileError::Reason::Spreadsheet) return ToUtf8(SpreadsheetFileMessage(name));
  return ToUtf8(WorkbookRefusalMessage(name, error));
}

// An input read whole and told what it is, so that nothing is written when
// it cannot be read.
struct Input {
  // Declared before file, so it is destroyed after it: the InputFile is built from these bytes.
  std::string bytes;
  std::optional<InputFile> file;
};

// Fills the caller's Input in place, so the bytes are not moved once file has been built from
// them. Both kinds of refusal leave as IoError with the final wording, which RunConverter prints
// as it is.
void ReadInput(const Options& options, Console& console, Input& input) {
  const bool fromStdin = options.input == "-";
  input.bytes = fromStdin ? console.ReadStandardInput() : ReadWholeFile(options.input);
  std::optional<Text> sheet;
  // The sheet is passed on as text, even when it is a number, and decoded like a path, so a word
  // that is not valid UTF-8 falls back to cp1251 instead of failing.
  if (options.sheet) sheet = PathText(*options.sheet);
  try {
    input.file.emplace(input.bytes, InputOptions{.encoding = options.encoding, .delimiter = options.delimiter, .sheet = sheet});
  } catch (const TableFileError& error) {
    throw IoError(Refusal(options, error));
  } catch (const UnknownSheet& error) {
    const Text name = fromStdin ? Text(u"стандартный ввод") : PathText(options.input);
    throw IoError(ToUtf8(Concat(u"Файл \"", name, u"\": нет листа \"", error.wanted(), u"\"; листы: ", SheetList(error.sheets()))));
  }
}

int Run(const Options& options, Console& console) {
  // Lives in this scope because settings keeps only a pointer to it, null when no hash was asked
  // for; it has to outlast the Convert call.
  std::optional<SystemSha256> sha256;
  if (options.hash) sha256.emplace();
  const ConversionSettings settings{.hash = sha256 ? &*sha256 : nullptr};
  Input input;
  ReadInput(options, console, input);
  std::optional<OutputFile> file;
  // Comes after ReadInput on purpose: an input that cannot be read or is refused throws before any
  // output file is opened.
  if (options.output) file.emplace(*options.output);
  // The log names what was read when the table came from a named file.
  ByteSink& log = console.StandardError();
  if (options.input != "-") log.Write(ToUtf8(input.file->FileLine(PathText(options.input))) + "\n");
  if (const auto others = input.file->OtherSheetsLine(u"выберите лист: --sheet")) log.Write(ToUtf8(*others) + "\n");
  ConversionSummary summary;
  try {
    summary = input.file->Convert(file ? *file : console.StandardOutput(), log, settings);
  } catch (const TableFileError& error) {
    throw IoError(Refusal(options, error));  // a workbook damaged past the rows its sheet was chosen by
  }
  // Reached only when Convert has returned; an exception skips it. A table without contact columns
  // is committed as well, and only the status differs.
  if (file) file->Commit();
  return summary.columnsFound ? kConverted : kNothingToConvert;
}

// Swallows a failed write because it is called from RunConverter's catch handlers, where a new
// IoError would leave the function instead of becoming an exit status.
void Report(Console& console, std::string_view message) {
  try {
    console.StandardError().Write(std::string(kProgram) + ": " + std::string(message) + "\n");
  } catch (const IoError&) {
    // Standard error is gone as well; the exit status still tells.
  }
}

}  // namespace

int RunConverter(const std::vector<std::string>& args, Console& console) {
  try {
    const auto parsed = ParseArguments(args);
    // A usage error comes back as a value, not an exception, and so gets its own status and the
    // usage text, apart from the failures caught below.
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
      Report(console, error->message);
      console.StandardError().Write(kUsage);
      return kUsageError;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
      console.StandardOutput().Write(std::string(kUsage) + std::string(kHelp));
      return kConverted;
    }
    if (options.version) {
      console.StandardOutput().Write(std::string(kProgram) + " " + AP_VERSION + "\n");
      return kConverted;
    }
    return Run(options, console);
  } catch (const IoError& e) {
    Report(console, e.what());
  } catch (const std::bad_alloc&) {
    Report(console, "out of memory: the table is too large for the memory available");
  } catch (const std::exception& e) {
    Report(console, e.what());  // a failure of the platform that has no message of its own here
  }
  return kFailed;
}

}  // namespace ap::cli
