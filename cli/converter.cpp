#include "converter.h"

#include <new>
#include <optional>
#include <variant>

#include "core/input_decoding.h"
#include "core/parallel_conversion.h"
#include "hashing/system_sha256.h"

namespace ap::cli {

namespace {

constexpr std::string_view kProgram = "audience-prep";
constexpr std::string_view kUsage =
    "usage: audience-prep [--encoding utf-8|cp1251|utf-16] [--hash sha256] [-o FILE] [INPUT]\n";
constexpr std::string_view kHelp =
    "\n"
    "Converts a tab-separated table with phone and e-mail columns into the CSV file\n"
    "that Yandex Audiences takes: one row for each phone and e-mail pair of a source row,\n"
    "phones as 11 digits starting with 7, e-mails trimmed and in lower case. The columns\n"
    "are headed \"phone\" and \"email\", or as CRMs head them (\"Телефон\", \"Мобильный\n"
    "телефон\", \"E-mail\", \"Эл. почта\"...: several of a kind are joined); a table with\n"
    "only one of the two kinds gives a file of that kind alone.\n"
    "\n"
    "  INPUT              the table; absent or \"-\" reads standard input\n"
    "  -o, --output FILE  write the result here; it replaces FILE only once complete.\n"
    "                     Without it the result goes to standard output.\n"
    "  --encoding NAME    how INPUT is encoded when it starts with no byte order mark:\n"
    "                     utf-8 (the default), cp1251 (ANSI text of Russian Windows)\n"
    "                     or utf-16 (little-endian)\n"
    "  --hash sha256      write every phone and e-mail as its SHA-256: 64 lower-case\n"
    "                     hexadecimal digits of the number's 11 digits or of the\n"
    "                     address (lower case, trimmed); the file holds these columns\n"
    "                     alone. Upload it with the option \"Хешированные данные\" on\n"
    "                     and SHA-256 chosen.\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "The log of the conversion goes to standard error, one line each.\n"
    "Exit status: 0 converted; 3 the input was empty or has neither a phone nor an\n"
    "e-mail column (the result file is written all the same); 1 the input could not be read\n"
    "or decoded, or the result could not be written; 2 wrong usage.\n";

struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  Encoding encoding = Encoding::Utf8;
  bool hash = false;
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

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
    if (name != "-o" && name != "--output" && name != "--encoding" && name != "--hash") {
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

// An input read whole and checked to decode, so that nothing is written when
// it cannot be.
struct CheckedInput {
  std::string bytes;
  InputEncoding encoding;
  std::string_view body() const { return std::string_view(bytes).substr(encoding.markSize); }
};

CheckedInput ReadInput(const Options& options, Console& console) {
  const bool fromStdin = options.input == "-";
  CheckedInput input{fromStdin ? console.ReadStandardInput() : ReadWholeFile(options.input), {}};
  input.encoding = DetectEncoding(input.bytes, options.encoding);
  try {
    CheckDecodable(input.body(), input.encoding.encoding, input.encoding.markSize);
  } catch (const DecodeError& e) {
    const std::string name = fromStdin ? "standard input" : "\"" + options.input + "\"";
    std::string hint = options.encoding == Encoding::Cp1251
                           ? ""
                           : "; if the table was saved as ANSI text by Russian Windows, try --encoding cp1251";
    throw IoError("cannot decode " + name + ": " + e.what() + hint);
  }
  return input;
}

// An input in a byte encoding is decoded a stretch at a time, never in full.
ConversionSummary Convert(const CheckedInput& input, ByteSink& file, ByteSink& log, const ConversionSettings& settings) {
  const InputEncoding encoding = input.encoding;
  if (IsByteEncoding(encoding.encoding)) {
    const auto decode = [encoding](std::string_view stretch, std::size_t offset, Text& buffer) {
      DecodeBytes(stretch, encoding.encoding, encoding.markSize + offset, buffer);
      return TextView(buffer);
    };
    return ConvertTable(input.body(), decode, file, log, settings);
  }
  Text text;
  DecodeBytes(input.body(), encoding.encoding, encoding.markSize, text);
  return ConvertTable(text, file, log, settings);
}

int Run(const Options& options, Console& console) {
  std::optional<SystemSha256> sha256;
  if (options.hash) sha256.emplace();
  const ConversionSettings settings{.hash = sha256 ? &*sha256 : nullptr};
  const CheckedInput input = ReadInput(options, console);
  ConversionSummary summary;
  if (options.output) {
    OutputFile file(*options.output);
    summary = Convert(input, file, console.StandardError(), settings);
    file.Commit();
  } else {
    summary = Convert(input, console.StandardOutput(), console.StandardError(), settings);
  }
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
