#include "converter.h"

#include <new>
#include <optional>
#include <variant>

#include "core/input_decoding.h"
#include "core/table_file.h"
#include "core/utf8.h"
#include "hashing/system_sha256.h"

namespace ap::cli {

namespace {

constexpr std::string_view kProgram = "audience-prep";
constexpr std::string_view kUsage =
    "usage: audience-prep [--encoding utf-8|cp1251|utf-16] [--delimiter tab|semicolon|comma]\n"
    "                     [--hash sha256] [-o FILE] [INPUT]\n";
constexpr std::string_view kHelp =
    "\n"
    "Converts a table with phone and e-mail columns (tab-separated text, or a CSV file\n"
    "separated by \";\" or \",\") into the CSV file that Yandex Audiences takes: one row\n"
    "for each phone and e-mail pair of a source row, phones as 11 digits starting with\n"
    "7, e-mails trimmed and in lower case. The columns are headed \"phone\" and \"email\",\n"
    "or as CRMs head them (\"Телефон\", \"Мобильный телефон\", \"E-mail\", \"Эл. почта\"...:\n"
    "several of a kind are joined); a table with only one of the two kinds gives a file\n"
    "of that kind alone.\n"
    "\n"
    "  INPUT              the table; absent or \"-\" reads standard input\n"
    "  -o, --output FILE  write the result here; it replaces FILE only once complete.\n"
    "                     Without it the result goes to standard output.\n"
    "  --encoding NAME    how INPUT is encoded when it starts with no byte order mark:\n"
    "                     utf-8, cp1251 (ANSI text of Russian Windows) or utf-16\n"
    "                     (little-endian). Without it the encoding is told by the bytes:\n"
    "                     UTF-16 by its NULs, UTF-8 when valid, otherwise cp1251;\n"
    "                     UTF-8 with a few bad bytes is refused as damaged\n"
    "  --delimiter NAME   what separates the cells: tab, semicolon or comma. Without it\n"
    "                     a first line \"sep=;\" (as Excel writes it) names it, or else\n"
    "                     the first rows tell: the one under which a header names a\n"
    "                     phone or e-mail column and the rows below have its cells\n"
    "                     most often, or the one that gives the most cells\n"
    "  --hash sha256      write every phone and e-mail as its SHA-256: 64 lower-case\n"
    "                     hexadecimal digits of the number's 11 digits or of the\n"
    "                     address (lower case, trimmed); the file holds these columns\n"
    "                     alone. Upload it with the option \"Хешированные данные\" on\n"
    "                     and SHA-256 chosen.\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Title lines above the header are left out; a table without a header is read\n"
    "as a list when its columns show phones or addresses.\n"
    "Spreadsheet files (.xlsx, .ods, .xls) are not read: save the table as CSV.\n"
    "The log of the conversion goes to standard error, one line each; for a named\n"
    "INPUT it starts with the file, its encoding and its delimiter.\n"
    "Exit status: 0 converted; 3 the input was empty or has neither a phone nor an\n"
    "e-mail column (the result file is written all the same); 1 the input could not be read\n"
    "or decoded or is a spreadsheet, or the result could not be written; 2 wrong usage.\n";

struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  std::optional<Encoding> encoding;
  std::optional<char16_t> delimiter;
  bool hash = false;
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

std::optional<char16_t> ParseDelimiterName(std::string_view name) {
  if (name == "tab") return kTab;
  if (name == "semicolon") return u';';
  if (name == "comma") return kComma;
  return std::nullopt;
}

// Returns the options, or the reason why the words make no sense.
std::variant<Options, UsageError> ParseArguments(const std::vector<std::string>& args) {
  Options options;
  bool inputSeen = false, onlyInputsFollow = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (arg.starts_with("-o") && arg.size() > 2) {
      name = "-o";
      value = arg.substr(2);
    }
    if (name != "-o" && name != "--output" && name != "--encoding" && name != "--delimiter" && name != "--hash") {
      return UsageError{"unknown option " + arg};
    }
    if (!value) {
      if (i + 1 == args.size()) return UsageError{name + " needs a value"};
      value = args[++i];
    }

    if (name == "--encoding") {
      const auto encoding = ParseEncodingName(*value);
      if (!encoding) return UsageError{"unknown encoding \"" + *value + "\"; use utf-8, cp1251 or utf-16"};
      options.encoding = *encoding;
    } else if (name == "--delimiter") {
      const auto delimiter = ParseDelimiterName(*value);
      if (!delimiter) return UsageError{"unknown delimiter \"" + *value + "\"; use tab, semicolon or comma"};
      options.delimiter = *delimiter;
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

// An input read whole and its format told, so that nothing is written when
// it cannot be read.
struct TableInput {
  std::string bytes;
  TableFormat format;
};

// A path as the log names it; a name in no valid UTF-8 (Linux allows it) is
// shown byte by byte.
Text PathText(const std::string& path) {
  try {
    return DecodeInput(path, Encoding::Utf8);
  } catch (const DecodeError&) {
    return DecodeInput(path, Encoding::Cp1251);
  }
}

TableInput ReadInput(const Options& options, Console& console) {
  const bool fromStdin = options.input == "-";
  TableInput input{fromStdin ? console.ReadStandardInput() : ReadWholeFile(options.input), {}};
  try {
    input.format = DetectTableFormat(input.bytes, options.encoding, options.delimiter);
  } catch (const TableFileError& e) {
    if (e.reason() == TableFileError::Reason::Spreadsheet) {
      throw IoError(ToUtf8(SpreadsheetFileMessage(fromStdin ? Text(u"стандартный ввод") : PathText(options.input))));
    }
    throw IoError("cannot decode " + (fromStdin ? std::string("standard input") : "\"" + options.input + "\"") +
                  ": " + e.what());
  }
  return input;
}

int Run(const Options& options, Console& console) {
  std::optional<SystemSha256> sha256;
  if (options.hash) sha256.emplace();
  const ConversionSettings settings{.hash = sha256 ? &*sha256 : nullptr};
  const TableInput input = ReadInput(options, console);
  std::optional<OutputFile> file;
  if (options.output) file.emplace(*options.output);
  // The log names what was read when the table came from a named file.
  if (options.input != "-") console.StandardError().Write(ToUtf8(FileLogLine(PathText(options.input), input.format)) + "\n");
  const ConversionSummary summary =
      ConvertTableFile(input.bytes, input.format, file ? *file : console.StandardOutput(), console.StandardError(), settings);
  if (file) file->Commit();
  return summary.columnsFound ? kConverted : kNothingToConvert;
}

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
