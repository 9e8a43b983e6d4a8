// Parsing a JSON object of many members with the engine's strict parser,
// which refuses a repeated key: 1,000 to 100,000 members, keys of the shape
// "member-12345" and small integer values (about 2 MB at 100,000). The time
// per member must stay flat as the object grows. Figures in milliseconds.
#include "dravenil-core/json.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <fmt/core.h>

namespace {

using namespace dravenil::core;

std::string object_of(std::int64_t members) {
  std::string text = "{";
  for (std::int64_t i = 0; i < members; ++i) text += fmt::format("{}\"member-{}\":{}", i == 0 ? "" : ",", i, i % 997);
  text += "}";
  return text;
}

void BM_ParseObjectOfManyMembers(benchmark::State& state) {
  const std::string text = object_of(state.range(0));
  for (auto _ : state) {
    auto document = json::parse(text);
    if (!document) state.SkipWithError(document.error().to_string().c_str());
    benchmark::DoNotOptimize(document);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseObjectOfManyMembers)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
