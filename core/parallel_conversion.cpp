#include "parallel_conversion.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "background_job.h"
#include "input_decoding.h"
#include "scope_exit.h"
#include "result_file.h"
#include "table_rows.h"
#include "table_start.h"
#include "text_split.h"
#include "utf8.h"

namespace ap {

namespace {

// Keeps the UTF-8 bytes of rows and log lines until they are written. Past
// `heldBytes` it hands them to `onFull`, if given: one source row can make
// millions of result rows, more than memory may hold.
class EncodedOutput final : public ConversionOutput {
 public:
  explicit EncodedOutput(const Sha256* hash) { writer_.hash = hash; }
  EncodedOutput(const EncodedOutput&) = delete;  // checkFull_ knows this object
  EncodedOutput& operator=(const EncodedOutput&) = delete;

  std::size_t heldBytes = 0;
  std::function<void(EncodedOutput&)> onFull;

  void AddRow(TextView row) override {
    writer_.AddRow(row, rows_);
    CheckFull();
  }

  void AddRows(const RowBlock& block) override {
    writer_.AddRows(block, rows_, checkFull_);
  }

  void AddRows(const Utf8RowBlock& block) override {
    writer_.AddRows(block, rows_, checkFull_);
  }

  void AddLogLine(TextView line) override {
    log_.AppendUtf8(line);
    log_.Append("\n");
    CheckFull();
  }

  void AddLogLineUtf8(std::string_view line) override {
    log_.Append(line);
    log_.Append("\n");
    CheckFull();
  }

  ByteBuffer& rows() { return rows_; }
  ByteBuffer& log() { return log_; }

  void WriteLogTo(ByteSink& sink) {
    if (log_.size() > 0) sink.Write(log_.view());
    log_.clear();
  }

 private:
  void CheckFull() {
    if (onFull && rows_.size() + log_.size() > heldBytes) onFull(*this);
  }
  ResultWriter writer_;
  ByteBuffer rows_, log_;
  const std::function<void()> checkFull_ = [this] { CheckFull(); };
};

// Writes the stretches' bytes in stretch order, the header's with the first.
// The main thread writes each stretch once it is converted; a stretch that
// outgrows what may be held writes what it has as soon as its turn comes.
// When the rows cannot be written (a full disk), the log goes on to its end,
// so that it tells everything the conversion found, and the rows' failure
// reaches the caller afterwards (RethrowRowsFailure).
class OrderedWriter {
 public:
  OrderedWriter(ByteSink& rows, ByteSink& log, EncodedOutput& head, const std::atomic<bool>* stop)
      : rows_(rows), log_(log), head_(head), stop_(stop) {}

  // Waits for the stretches before `stretch` to be written, then writes what
  // `output` holds; `complete` passes the turn on to the next stretch.
  void Write(std::size_t stretch, EncodedOutput& output, bool complete) {
    std::unique_lock lock(mutex_);
    turnChanged_.wait(lock, [&] { return written_ == stretch || abandoned_; });
    if (abandoned_) throw Abandoned();
    // Told here too, for a stretch whose one row makes millions of rows.
    if (stop_ != nullptr && stop_->load()) {
      abandoned_ = true;
      turnChanged_.notify_all();
      throw ConversionStopped();
    }
    // Log lines go after the rows they tell of.
    WriteRows(head_.rows());
    WriteRows(output.rows());
    try {
      head_.WriteLogTo(log_);
      output.WriteLogTo(log_);
    } catch (...) {
      abandoned_ = true;
      turnChanged_.notify_all();
      throw;
    }
    if (complete) {
      ++written_;
      turnChanged_.notify_all();
    }
  }

  // The bytes of rows made so far, whether or not they could be written.
  std::uint64_t RowBytes() const { return rowBytes_; }

  void RethrowRowsFailure() const {
    if (rowsFailure_) std::rethrow_exception(rowsFailure_);
  }

  // Ends the waits of stretches that will never be written: the run has failed.
  void Abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    turnChanged_.notify_all();
  }

  // Thrown to a stretch whose turn will never come; the run's own failure
  // reaches the caller instead.
  struct Abandoned : std::runtime_error {
    Abandoned() : std::runtime_error("the conversion was abandoned") {}
  };

 private:
  void WriteRows(ByteBuffer& rows) {
    rowBytes_ += rows.size();
    if (!rowsFailure_ && rows.size() > 0) {
      try {
        rows_.Write(rows.view());
      } catch (...) {
        rowsFailure_ = std::current_exception();  // from here on the rows go nowhere
      }
    }
    rows.clear();
  }

  ByteSink& rows_;
  ByteSink& log_;
  EncodedOutput& head_;
  const std::atomic<bool>* stop_;
  std::mutex mutex_;
  std::condition_variable turnChanged_;
  std::size_t written_ = 0;
  std::uint64_t rowBytes_ = 0;
  std::exception_ptr rowsFailure_;
  bool abandoned_ = false;
};

// What one stretch converts: rows that `feed` gives a converter, on the
// thread that converts the stretch.
struct StretchWork {
  std::int64_t rowsBefore = 0;  // data rows before the stretch
  std::size_t units = 0;        // about how large it is, for its buffers
  std::uint64_t done = 0;       // how far the input is once the stretch is written
  std::function<void(TableConverter& converter, ByteBuffer& room)> feed;
};

// One stretch converted: its bytes, and the converter that holds its counts.
// Its memory serves stretch after stretch: fresh memory costs a page fault
// per page, which on some machines costs more than converting what fills it.
struct Stretch {
  explicit Stretch(const Sha256* hash) : output(hash) {}
  void Convert(const TableConverter& start, const StretchWork& work, std::size_t index, OrderedWriter& writer,
               std::size_t heldBytes) {
    converter.emplace(start.ContinueAt(output, work.rowsBefore));
    output.heldBytes = heldBytes;
    output.onFull = [index, &writer](EncodedOutput& full) { writer.Write(index, full, false); };
    // Typical tables give about two bytes of rows and one of log per code unit;
    // room for more up front spares the copies of a growing buffer.
    output.rows().Reserve(std::min(3 * work.units, heldBytes));
    output.log().Reserve(std::min(2 * work.units, heldBytes));
    work.feed(*converter, room);
    converter->EndStretch();
  }
  EncodedOutput output;
  std::optional<TableConverter> converter;
  ByteBuffer room;  // the stretch's text, when it has to be turned into UTF-8
};

// The stretches whose bytes are written, ready for the next ones.
class StretchPool {
 public:
  explicit StretchPool(const Sha256* hash) : hash_(hash) {}
  std::unique_ptr<Stretch> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        std::unique_ptr<Stretch> stretch = std::move(spare_.back());
        spare_.pop_back();
        return stretch;
      }
    }
    return std::make_unique<Stretch>(hash_);
  }
  void Give(std::unique_ptr<Stretch> stretch) {
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(stretch));
  }

 private:
  const Sha256* hash_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Stretch>> spare_;
};

using StretchJob = std::future<std::unique_ptr<Stretch>>;

// Where a stretch that starts at a row ends, and how many rows it holds.
struct StretchCut {
  std::size_t end;
  std::int64_t rows;
};

// A stretch of at least `units` units (all that is left if less), up to the
// end of a record. Where no quote stands, records are lines, found and
// counted a word at a time; otherwise they are walked one by one, since only
// the quotes before a line break tell whether it ends one.
template <typename Unit>
StretchCut CutStretch(std::basic_string_view<Unit> input, std::size_t pos, std::size_t units, Unit delimiter) {
  const std::size_t lineEnd = units >= input.size() - pos ? input.size() : EndOfLine(input, pos + units - 1);
  if (scan::Find<Unit>(input.substr(0, lineEnd), pos, '"') == lineEnd) {
    return {lineEnd, static_cast<std::int64_t>(CountLines(input.substr(pos, lineEnd - pos)))};
  }
  StretchCut cut{pos, 0};
  do {
    cut.end = EndOfRecord(input, cut.end, delimiter);
    ++cut.rows;
  } while (cut.end < input.size() && cut.end - pos < units);
  return cut;
}

// Where the `records`-th record of the input ends, from `pos`.
template <typename Unit>
std::size_t PastRecords(std::basic_string_view<Unit> input, std::size_t pos, std::size_t records, Unit delimiter) {
  for (std::size_t n = 0; n < records && pos < input.size(); ++n) pos = EndOfRecord(input, pos, delimiter);
  return pos;
}

// Converts the data rows of a table whose start `converter` has read:
// stretch after stretch that `next` cuts (false when none is left), side by
// side on every core, their bytes written in order, then the closing lines.
// `total` is what the progress counts to.
ConversionSummary RunStretches(TableConverter& converter, EncodedOutput& head, ByteSink& rows, ByteSink& log,
                               const ConversionSettings& settings, std::uint64_t total,
                               const std::function<bool(StretchWork&)>& next) {
  const unsigned threads = settings.threads != 0 ? settings.threads : UsableCores();
  const bool inParallel = threads > 1;
  // While the oldest stretch is written, the next ones are being converted.
  const std::size_t inFlight = inParallel ? 2 * std::size_t{threads} : 1;

  OrderedWriter writer(rows, log, head, settings.stop);
  StretchPool pool(settings.hash);  // before the jobs, which give back to it until they are gone
  std::size_t started = 0, finished = 0;
  std::deque<StretchJob> jobs;
  // However the run ends, no stretch is left waiting for a turn (the jobs'
  // destructors wait for them).
  const ScopeExit abandonOnExit([&writer] { writer.Abandon(); });

  const auto stopWanted = [&settings] { return settings.stop != nullptr && settings.stop->load(); };
  std::deque<std::uint64_t> done;  // how far the input is once each stretch in flight is written
  bool more = converter.converting();
  while (more || !jobs.empty()) {
    if (stopWanted()) throw ConversionStopped();
    while (more && jobs.size() < inFlight) {
      StretchWork work;
      more = next(work);
      if (!more) break;
      done.push_back(work.done);
      jobs.push_back(StartJob([&, work = std::move(work), index = started] {
        std::unique_ptr<Stretch> converted = pool.Take();
        converted->Convert(converter, work, index, writer, settings.heldBytes);
        return converted;
      }, inParallel));
      ++started;
    }
    if (jobs.empty()) break;
    std::unique_ptr<Stretch> converted = jobs.front().get();
    jobs.pop_front();
    writer.Write(finished++, converted->output, true);
    converter.Absorb(*converted->converter);
    pool.Give(std::move(converted));
    if (settings.progress) settings.progress(done.front(), total);
    done.pop_front();
  }
  if (stopWanted()) throw ConversionStopped();

  const ConversionSummary summary = converter.Finish({.hashed = settings.hash != nullptr,
                                                      .fileBytes = writer.RowBytes() + head.rows().size(),
                                                      .serviceLimit = settings.serviceFileLimit});
  writer.Write(finished, head, true);  // the closing lines, which the header's output now holds
  writer.RethrowRowsFailure();
  return summary;
}

// The first records of a table as the start is told from: UTF-16 text.
TextView FirstRecordsText(TextView text, Text&) { return text; }
TextView FirstRecordsText(std::string_view utf8, Text& room) {
  DecodeBytes(utf8, Encoding::Utf8, 0, room);
  return room;
}

// The input is cut into stretches of whole records in its own units (UTF-16
// units, or bytes of an encoding whose CR, LF, NUL, quote and delimiters are
// single bytes); `decode` turns a piece of it into the text the rows are
// read from (UTF-16 units or UTF-8 bytes), using the room it is given if
// need be. Each piece goes on past its stretch as far as ScanHorizon
// reaches, so that its quotes read as in the whole input.
template <typename Unit, typename Decode>
ConversionSummary ConvertStretches(std::basic_string_view<Unit> input, const Decode& decode, ByteSink& rows,
                                   ByteSink& log, const ConversionSettings& settings) {
  input = BeforeFirstNul(input);  // nothing after a NUL counts
  const auto delimiter = static_cast<Unit>(settings.delimiter);

  EncodedOutput head(settings.hash);
  ResultWriter::AppendMark(head.rows());
  // A hashed file carries no text in the clear.
  TableConverter converter(head, /*valuesOnly=*/settings.hash != nullptr, settings.delimiter);
  // The first records tell where the table starts; the stretches begin after its header.
  std::size_t pos = 0;
  {
    ByteBuffer room;
    Text text;
    const std::size_t firstEnd = PastRecords(input, 0, kStartRecords, delimiter);
    const auto first = decode(input.substr(0, ScanHorizon(input, firstEnd, delimiter)), 0, room);
    const std::size_t taken = converter.Begin(ReadFirstRecords(FirstRecordsText(first, text), settings.delimiter));
    pos = PastRecords(input, 0, taken, delimiter);
  }

  const std::size_t stretchUnits = std::max<std::size_t>(settings.stretchUnits, 1);
  std::int64_t rowsBefore = 0;
  const auto next = [&](StretchWork& work) {
    if (pos >= input.size()) return false;
    const StretchCut cut = CutStretch(input, pos, stretchUnits, delimiter);
    const std::basic_string_view<Unit> piece = input.substr(pos, ScanHorizon(input, cut.end, delimiter) - pos);
    work.rowsBefore = rowsBefore;
    work.units = piece.size();
    work.done = cut.end;
    work.feed = [&decode, piece, at = pos, records = cut.rows, delimiter = settings.delimiter](TableConverter& into,
                                                                                                ByteBuffer& room) {
      const auto text = decode(piece, at, room);
      using Out = typename decltype(text)::value_type;
      BasicRowReader<Out> reader(text, static_cast<Out>(delimiter));
      std::basic_string_view<Out> row;
      for (std::int64_t n = 0; n < records && reader.Next(row); ++n) into.AddRecord(row, reader.FromRow());
    };
    rowsBefore += cut.rows;
    pos = cut.end;
    return true;
  };
  return RunStretches(converter, head, rows, log, settings, input.size(), next);
}

// Rows of cells copied out of their source, which reuses its buffers.
class CellBatch {
 public:
  static constexpr std::size_t kUnitsPerCell = sizeof(std::size_t) / sizeof(char16_t);

  void Add(const CellRow& row, std::int64_t number) {
    for (const TextView cell : row.cells) {
      text_ += cell;
      cellEnds_.push_back(text_.size());
    }
    rows_.push_back({number, cellEnds_.size(), notes_.size() + row.notes.size()});
    notes_.insert(notes_.end(), row.notes.begin(), row.notes.end());
  }
  // Its text and its cells, each cell as the units of text its end takes in
  // memory: a row of empty cells between two values, which has little text,
  // still costs memory and work for each cell.
  std::size_t units() const { return text_.size() + kUnitsPerCell * cellEnds_.size(); }
  bool empty() const { return rows_.empty(); }
  // Forgets the rows, keeping the memory for the next ones.
  void Clear() {
    text_.clear();
    cellEnds_.clear();
    rows_.clear();
    notes_.clear();
  }
  void Feed(TableConverter& into) const {
    std::vector<TextView> cells;
    std::size_t cell = 0, note = 0, start = 0;
    for (const Row& row : rows_) {
      cells.clear();
      for (; cell < row.cellsEnd; ++cell) {
        cells.push_back(TextView(text_).substr(start, cellEnds_[cell] - start));
        start = cellEnds_[cell];
      }
      const std::span<const Text> notes = std::span<const Text>(notes_).subspan(note, row.notesEnd - note);
      note = row.notesEnd;
      if (cells.empty()) {  // a row of notes alone
        for (const Text& line : notes) into.AddNote(line);
        continue;
      }
      into.AddCells(cells, row.number, notes);
    }
  }

 private:
  struct Row {
    std::int64_t number;
    std::size_t cellsEnd, notesEnd;
  };
  Text text_;
  std::vector<std::size_t> cellEnds_;
  std::vector<Row> rows_;
  std::vector<Text> notes_;
};

// Batches whose stretch is converted, ready for the next stretches: fresh
// memory for each would cost a page fault a page.
class CellBatchPool {
 public:
  std::shared_ptr<CellBatch> Take() {
    std::unique_ptr<CellBatch> batch;
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        batch = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!batch) batch = std::make_unique<CellBatch>();
    batch->Clear();
    return std::shared_ptr<CellBatch>(batch.release(), [this](CellBatch* done) {
      std::lock_guard lock(mutex_);
      spare_.emplace_back(done);
    });
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<CellBatch>> spare_;
};

}  // namespace


ConversionSummary ConvertCellRows(const NextCellRow& next, std::uint64_t total, ByteSink& rows, ByteSink& log,
                                  const ConversionSettings& settings) {
  EncodedOutput head(settings.hash);
  ResultWriter::AppendMark(head.rows());
  TableConverter converter(head, /*valuesOnly=*/settings.hash != nullptr);

  // The first rows with text tell where the table starts; those below the
  // header are the first data rows.
  struct FirstRow {
    std::uint64_t number, position;
    std::vector<Text> notes;
    bool record;  // a row with text: its cells are the next of `first`
  };
  CellRow row;
  std::vector<FirstRecord> first;
  std::vector<FirstRow> firstRows;
  while (first.size() < kStartRecords && next(row)) {
    // A row of notes alone is no record of the table; its notes keep their place.
    const bool text = HoldsText(row);
    if (!text && row.notes.empty()) continue;
    if (text) first.push_back({StringList(row.cells.begin(), row.cells.end()), {}});
    firstRows.push_back({row.number, row.position, row.notes, text});
  }
  // The title lines and the header: Begin tells how many of the records, and
  // the notes among them go first.
  const std::size_t takenRecords = converter.Begin(first);
  std::size_t taken = 0;  // of firstRows
  for (std::size_t seen = 0; taken < firstRows.size() && seen < takenRecords; ++taken) {
    for (const Text& note : firstRows[taken].notes) converter.AddNote(note);
    seen += firstRows[taken].record;
  }
  // Row numbers count from the header, or from the sheet's first row in a list.
  const std::int64_t base = taken > 0 ? static_cast<std::int64_t>(firstRows[taken - 1].number) : 0;

  const std::size_t stretchUnits = std::max<std::size_t>(settings.stretchUnits, 1);
  CellBatchPool batches;  // before the stretches, which give back to it until they are gone
  std::size_t pending = taken;  // the next of the first rows to convert
  std::size_t pendingRecord = takenRecords;
  bool ended = first.size() < kStartRecords;
  const auto nextStretch = [&](StretchWork& work) {
    std::shared_ptr<CellBatch> batch = batches.Take();
    std::uint64_t position = 0;
    for (; pending < firstRows.size() && batch->units() < stretchUnits; ++pending) {
      const FirstRow& at = firstRows[pending];
      CellRow copy{.number = at.number, .notes = at.notes, .position = at.position};
      if (at.record) {
        const StringList& cells = first[pendingRecord++].cells;
        copy.cells.assign(cells.begin(), cells.end());
      }
      batch->Add(copy, static_cast<std::int64_t>(copy.number) - base);
      position = copy.position;
    }
    while (!ended && batch->units() < stretchUnits) {
      if (!next(row)) {
        ended = true;
        break;
      }
      if (!HoldsText(row)) {
        if (row.notes.empty()) continue;
        row.cells.clear();
      }
      batch->Add(row, static_cast<std::int64_t>(row.number) - base);
      position = row.position;
    }
    if (batch->empty()) return false;
    work.units = batch->units();
    work.done = ended ? total : position;
    work.feed = [batch](TableConverter& into, ByteBuffer&) { batch->Feed(into); };
    return true;
  };
  return RunStretches(converter, head, rows, log, settings, total, nextStretch);
}

ConversionSummary ConvertTable(TextView text, ByteSink& rows, ByteSink& log, const ConversionSettings& settings) {
  auto asItIs = [](TextView stretch, std::size_t, ByteBuffer&) { return stretch; };
  return ConvertStretches(text, asItIs, rows, log, settings);
}

ConversionSummary ConvertTable(std::string_view bytes, const DecodeStretch& decode, ByteSink& rows, ByteSink& log,
                               const ConversionSettings& settings) {
  return ConvertStretches(bytes, decode, rows, log, settings);
}

}  // namespace ap
