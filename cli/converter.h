// The command-line converter: arguments in, exit status out.
#pragma once

#include <string>
#include <vector>

#include "file_io.h"

namespace ap::cli {

// The process's standard streams, so that the converter can be run in a test.
class Console {
 public:
  virtual std::string ReadStandardInput() = 0;  // throws IoError
  virtual ByteSink& StandardOutput() = 0;
  virtual ByteSink& StandardError() = 0;

 protected:
  ~Console() = default;
};

enum ExitStatus : int {
  kConverted = 0,
  kFailed = 1,             // reading, decoding or writing failed
  kUsageError = 2,
  kNothingToConvert = 3,   // empty input, or neither a phone nor an e-mail column
};

// Runs one conversion. `args` are the words after the program name, in UTF-8.
int RunConverter(const std::vector<std::string>& args, Console& console);

}  // namespace ap::cli
