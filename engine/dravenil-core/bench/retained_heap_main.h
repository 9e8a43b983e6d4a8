#pragma once

// The main of a benchmark whose figures depend on how the engine's heap is
// set up: freed view memory stays in the heap between revisions, as it does
// in the engine.
#include "dravenil-core/heap_retention.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  dravenil::core::retain_heap_pages();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
