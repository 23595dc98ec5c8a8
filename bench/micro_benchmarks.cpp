// Where the time of a conversion goes: the core's steps one by one.
//   build/native/bin/micro_benchmarks
#include <benchmark/benchmark.h>

#include <random>

#include "core/html_workbook.h"
#include "core/phone.h"
#include "core/parallel_conversion.h"
#include "core/text_split.h"
#include "core/utf8.h"

namespace {

using namespace ap;

const Text kRow = u"12345\t7712345678\tООО \"\"Ромашка\"\"\t+7 (912) 345-67-89; 8 912 345 67 90, 12-34\t"
                  u" Client12345.0@Example.RU , client12345.1@example.com\tМосква\tпостоянный клиент";

Text Table(int rows) {
  Text table = u"№\tИНН\tКомпания\tphone\temail\tГород\tКомментарий\r\n";
  for (int i = 0; i < rows; ++i) table.append(kRow).append(u"\r\n");
  return table;
}

void SplitFieldsOfARow(benchmark::State& state) {
  FieldSplitter splitter;
  for (auto _ : state) benchmark::DoNotOptimize(splitter.Split(kRow, kTab).size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRow.size() * 2));
}
BENCHMARK(SplitFieldsOfARow);

void NormalizePhoneValues(benchmark::State& state) {
  const Text values[] = {u"+7 (912) 345-67-89", u"8 912 345 67 90", u"9123456789", u"12-34", u"+7 (912) 345-67-89 доб. 12"};
  PhoneDigits digits;
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NormalizePhoneInto(values[i++ % 5], digits));
}
BENCHMARK(NormalizePhoneValues);

// The texts a conversion encodes most: its log lines and the pieces of its rows.
void EncodeLogLinesAndPieces(benchmark::State& state) {
  const Text texts[] = {u"Строка 123456: обработано - телефонов: 3, email: 2, создано строк: 6",
                        u"\"12345\",\"7712345678\",\"ООО \"\"Ромашка\"\"\",", u"\"79123456789\"",
                        u"\"client12345.1@example.com\"", u",\"Москва\",\"постоянный клиент\""};
  std::size_t units = 0;
  for (const Text& text : texts) units += text.size();
  std::string out(MaxUtf8Size(units), '\0');
  for (auto _ : state) {
    char* at = out.data();
    for (const Text& text : texts) at = EncodeUtf8(text, at);
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(units * 2));
}
BENCHMARK(EncodeLogLinesAndPieces);

// Where the bytes go: nowhere, so that only the conversion is timed.
struct Discard final : ByteSink {
  void Write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

// The whole conversion as both front ends run it, on one thread and on every core.
void ConvertTableRows(benchmark::State& state) {
  const Text table = Table(static_cast<int>(state.range(0)));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  Discard rows, log;
  for (auto _ : state) benchmark::DoNotOptimize(ConvertTable(table, rows, log, {.threads = threads}).resultRows);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table.size() * 2));
}
BENCHMARK(ConvertTableRows)->Args({1000, 1})->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond);

// A page of many tables, each left open: after its one row (side by side),
// or in its cell, 127 deep and again (nested). Opening it and reading the
// start of every table, as the choice of a sheet does, should grow with the
// page's size alone.
void ReadTheStartsOfHtmlTables(benchmark::State& state) {
  const auto tables = static_cast<std::size_t>(state.range(0));
  const bool nested = state.range(1) != 0;
  std::string page;
  for (std::size_t k = 0; k < tables; ++k) {
    page += nested ? "<table><tr><td>7900000000" : "<table><tr><td>7900000000</td></tr>";
    if (nested && k % 127 == 126) {
      for (int close = 0; close < 127; ++close) page += "</table>";
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(OpenHtmlWorkbook(page)->FirstRecords(nullptr).size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(ReadTheStartsOfHtmlTables)
    ->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
