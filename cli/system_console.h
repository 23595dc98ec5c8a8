// The converter's real standard streams, in binary mode so that the result's
// bytes pass unchanged.
#pragma once

#include <cstdio>

#include "converter.h"

namespace ap::cli {

class StreamSink final : public ByteSink {
 public:
  StreamSink(std::FILE* stream, const char* name) : stream_(stream), name_(name) {}
  void Write(std::string_view bytes) override;

 private:
  std::FILE* stream_;
  const char* name_;
};

class SystemConsole final : public Console {
 public:
  SystemConsole();
  std::string ReadStandardInput() override;
  ByteSink& StandardOutput() override { return out_; }
  ByteSink& StandardError() override { return err_; }

 private:
  StreamSink out_{stdout, "standard output"};
  StreamSink err_{stderr, "standard error"};
};

}  // namespace ap::cli
