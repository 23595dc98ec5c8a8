// Where the time of a conversion goes: the core's steps one by one.
//   build/native/bin/micro_benchmarks
#include <benchmark/benchmark.h>

#include <random>

#include "core/phone.h"
#include "core/result_file.h"
#include "core/table_conversion.h"
#include "core/text_split.h"

namespace {

using namespace ap;

const Text kRow = u"12345\t7712345678\tООО \"\"Ромашка\"\"\t+7 (912) 345-67-89; 8 912 345 67 90, 12-34\t"
                  u" Client12345.0@Example.RU , client12345.1@example.com\tМосква\tпостоянный клиент";

StringList Table(int rows) {
  StringList lines = {u"№\tИНН\tКомпания\tphone\temail\tГород\tКомментарий"};
  for (int i = 0; i < rows; ++i) lines.push_back(kRow);
  return lines;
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

void ProcessTableRows(benchmark::State& state) {
  const StringList lines = Table(static_cast<int>(state.range(0)));
  StringList rows, log;
  for (auto _ : state) {
    ProcessTable(lines, rows, log);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ProcessTableRows)->Arg(1000)->Arg(100000);

void EncodeResultFileRows(benchmark::State& state) {
  StringList rows, log;
  ProcessTable(Table(10000), rows, log);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = EncodeResultFile(rows);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(EncodeResultFileRows);

}  // namespace

BENCHMARK_MAIN();
