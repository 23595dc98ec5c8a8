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
        rows_.Append(before);
        rows_.Append(block.phoneFirst ? phone : email);
        rows_.Append(between);
        rows_.Append(block.phoneFirst ? email : phone);
        rows_.Append(after);
        rows_.Append("\r\n");
      }
    }
  }

  void AddLogLine(TextView line) override {
    log_.AppendUtf8(line);
    log_.Append("\n");
  }

  ByteBuffer& rows() { return rows_; }

  void WriteTo(ByteSink& rows, ByteSink& log) {
    if (rows_.size() > 0) rows.Write(rows_.view());
    if (log_.size() > 0) log.Write(log_.view());
    rows_.clear();
    log_.clear();
  }

 private:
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
    LineReader lines(text);
    for (TextView line; lines.Next(line);) converter.AddLine(line);
  }
  EncodedOutput output;
  TableConverter converter;
};

using StretchJob = std::future<std::unique_ptr<Stretch>>;

StretchJob Start(bool inParallel, const TableConverter& header, TextView text, std::int64_t linesBefore) {
  auto convert = [&header, text, linesBefore] { return std::make_unique<Stretch>(header, text, linesBefore); };
  if (inParallel) {
    try {
      return std::async(std::launch::async, convert);
    } catch (const std::system_error&) {
      // No thread to be had (too little memory for its stack): convert here.
    }
  }
  return std::async(std::launch::deferred, convert);
}

}  // namespace

ConversionSummary ConvertTable(TextView text, ByteSink& rows, ByteSink& log, const ParallelSettings& settings) {
  EncodedOutput head;
  head.rows().Append(kUtf8Bom);
  TableConverter converter(head);
  LineReader lines(text);
  if (TextView header; lines.Next(header)) converter.AddLine(header);
  head.WriteTo(rows, log);

  const unsigned threads = settings.threads != 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
  const bool inParallel = threads > 1;
  // While the oldest stretch is written, the next ones are being converted.
  const std::size_t inFlight = inParallel ? 2 * std::size_t{threads} : 1;
  const std::size_t stretchUnits = std::max<std::size_t>(settings.stretchUnits, 1);

  const TextView rest = lines.Rest();
  std::size_t pos = 0;
  std::int64_t linesBefore = 1;
  std::deque<StretchJob> jobs;
  while (pos < rest.size() || !jobs.empty()) {
    while (pos < rest.size() && jobs.size() < inFlight) {
      const std::size_t end = stretchUnits >= rest.size() - pos ? rest.size() : EndOfLine(rest, pos + stretchUnits - 1);
      const TextView stretch = rest.substr(pos, end - pos);
      jobs.push_back(Start(inParallel, converter, stretch, linesBefore));
      linesBefore += static_cast<std::int64_t>(CountLines(stretch));
      pos = end;
    }
    const std::unique_ptr<Stretch> done = jobs.front().get();
    jobs.pop_front();
    done->output.WriteTo(rows, log);
    converter.Absorb(done->converter);
  }

  const ConversionSummary summary = converter.Finish();
  head.WriteTo(rows, log);
  return summary;
}

}  // namespace ap::cli
