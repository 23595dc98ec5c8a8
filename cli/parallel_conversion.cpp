#include "parallel_conversion.h"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/result_file.h"
#include "core/text_split.h"
#include "core/utf8.h"

namespace ap::cli {

namespace {

// Keeps the UTF-8 bytes of rows and log lines until they are written.
class EncodedOutput final : public ConversionOutput {
 public:
  void AddRow(TextView row) override {
    rows_.AppendUtf8(row);
    rows_.Append("\r\n");
  }

  // Each text of the block is encoded once; the rows are copies of the pieces.
  void AddRows(const RowBlock& block) override {
    pieces_.clear();
    pieceEnds_.clear();
    for (const TextView text : {block.before, block.between, block.after}) Encode(text);
    for (const TextView phone : block.phones) Encode(phone);
    for (const TextView email : block.emails) Encode(email);

    const std::string_view before = Piece(0), between = Piece(1), after = Piece(2);
    const std::size_t firstEmail = 3 + block.phones.size();
    for (std::size_t p = 0; p < block.phones.size(); ++p) {
      const std::string_view phone = Piece(3 + p);
      for (std::size_t e = 0; e < block.emails.size(); ++e) {
        const std::string_view email = Piece(firstEmail + e);
        const std::string_view row[] = {before, block.phoneFirst ? phone : email, between,
                                        block.phoneFirst ? email : phone, after, "\r\n"};
        std::size_t size = 0;
        for (const std::string_view piece : row) size += piece.size();
        char* at = rows_.Extend(size);
        for (const std::string_view piece : row) at = std::copy(piece.begin(), piece.end(), at);
      }
    }
  }

  void AddLogLine(TextView line) override {
    log_.AppendUtf8(line);
    log_.Append("\n");
  }

  ByteBuffer& rows() { return rows_; }
  ByteBuffer& log() { return log_; }

  void WriteRowsTo(ByteSink& sink) { WriteOut(rows_, sink); }
  void WriteLogTo(ByteSink& sink) { WriteOut(log_, sink); }

 private:
  static void WriteOut(ByteBuffer& buffer, ByteSink& sink) {
    if (buffer.size() > 0) sink.Write(buffer.view());
    buffer.clear();
  }
  void Encode(TextView text) {
    pieces_.AppendUtf8(text);
    pieceEnds_.push_back(pieces_.size());
  }
  std::string_view Piece(std::size_t k) const {
    const std::size_t start = k == 0 ? 0 : pieceEnds_[k - 1];
    return pieces_.view().substr(start, pieceEnds_[k] - start);
  }

  ByteBuffer rows_, log_, pieces_;
  std::vector<std::size_t> pieceEnds_;
};

// One stretch converted: its bytes, and the converter that holds its counts.
struct Stretch {
  Stretch(const TableConverter& header, TextView text, std::int64_t linesBefore)
      : converter(header.ContinueAt(output, linesBefore)) {
    // Typical tables give about two bytes of rows and one of log per code unit;
    // room for more up front spares the copies of a growing buffer.
    output.rows().Reserve(3 * text.size());
    output.log().Reserve(2 * text.size());
    LineReader lines(text);
    for (TextView line; lines.Next(line);) converter.AddLine(line);
  }
  EncodedOutput output;
  TableConverter converter;
};

using StretchJob = std::future<std::unique_ptr<Stretch>>;

template <typename Job>
StretchJob Start(bool inParallel, Job job) {
  if (inParallel) {
    try {
      return std::async(std::launch::async, job);
    } catch (const std::system_error&) {
      // No thread to be had (too little memory for its stack): convert here.
    }
  }
  return std::async(std::launch::deferred, job);
}

// The input is cut into stretches of whole lines in its own units (UTF-16
// units, or bytes of an encoding whose CR, LF and NUL are single bytes);
// `decode` turns one into text, using the buffer it is given if need be.
template <typename Unit, typename Decode>
ConversionSummary ConvertStretches(std::basic_string_view<Unit> input, const Decode& decode, ByteSink& rows,
                                   ByteSink& log, const ParallelSettings& settings) {
  input = input.substr(0, scan::Find<Unit>(input, 0, 0));  // nothing after a NUL counts

  EncodedOutput head;
  head.rows().Append(kUtf8Bom);
  TableConverter converter(head);
  const std::size_t headerEnd = EndOfLine(input, 0);
  {
    Text buffer;
    LineReader lines(decode(input.substr(0, headerEnd), 0, buffer));
    if (TextView header; lines.Next(header)) converter.AddLine(header);
  }

  const unsigned threads = settings.threads != 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
  const bool inParallel = threads > 1;
  // While the oldest stretch is written, the next ones are being converted.
  const std::size_t inFlight = inParallel ? 2 * std::size_t{threads} : 1;
  const std::size_t stretchUnits = std::max<std::size_t>(settings.stretchUnits, 1);

  std::size_t pos = headerEnd;
  std::int64_t linesBefore = 1;
  std::deque<StretchJob> jobs;
  while (pos < input.size() || !jobs.empty()) {
    while (pos < input.size() && jobs.size() < inFlight) {
      const std::size_t end = stretchUnits >= input.size() - pos ? input.size() : EndOfLine(input, pos + stretchUnits - 1);
      const std::basic_string_view<Unit> stretch = input.substr(pos, end - pos);
      jobs.push_back(Start(inParallel, [&converter, &decode, stretch, pos, linesBefore] {
        Text buffer;
        return std::make_unique<Stretch>(converter, decode(stretch, pos, buffer), linesBefore);
      }));
      linesBefore += static_cast<std::int64_t>(CountLines(stretch));
      pos = end;
    }
    const std::unique_ptr<Stretch> done = jobs.front().get();
    jobs.pop_front();
    // The header's row and log lines go with the first stretch's; log lines go
    // after the rows they tell of, so a failed write ends the run before them.
    head.WriteRowsTo(rows);
    done->output.WriteRowsTo(rows);
    head.WriteLogTo(log);
    done->output.WriteLogTo(log);
    converter.Absorb(done->converter);
  }

  const ConversionSummary summary = converter.Finish();
  head.WriteRowsTo(rows);
  head.WriteLogTo(log);
  return summary;
}

}  // namespace

ConversionSummary ConvertTable(TextView text, ByteSink& rows, ByteSink& log, const ParallelSettings& settings) {
  auto asItIs = [](TextView stretch, std::size_t, Text&) { return stretch; };
  return ConvertStretches(text, asItIs, rows, log, settings);
}

ConversionSummary ConvertTable(std::string_view bytes, Encoding encoding, std::size_t base, ByteSink& rows,
                               ByteSink& log, const ParallelSettings& settings) {
  auto decode = [encoding, base](std::string_view stretch, std::size_t offset, Text& buffer) {
    DecodeBytes(stretch, encoding, base + offset, buffer);
    return TextView(buffer);
  };
  return ConvertStretches(bytes, decode, rows, log, settings);
}

}  // namespace ap::cli
