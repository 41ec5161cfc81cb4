// Reading the configuration built into the executable, as every start does (target: far below 1 ms).
#include <benchmark/benchmark.h>

#include "app/config/tovi_config.h"
#include "startup/embedded_documents.h"
#include "resources/embedded.h"
#include "shell/settings/shell_config.h"

namespace {

// Parses the embedded document afresh on each iteration; a parse failure marks the benchmark as
// skipped rather than aborting the run.
void ReadEmbeddedToviConfig(benchmark::State& state) {
  for (auto _ : state) {
    auto config = tovi::app::parse_tovi_config(tovi::resources::tovi_json());
    if (!config.ok()) state.SkipWithError(config.error().text().c_str());
    benchmark::DoNotOptimize(config);
  }
  // Iterations times the document's length, so the report shows a parse rate in bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tovi::resources::tovi_json().size()));
}
BENCHMARK(ReadEmbeddedToviConfig);

// The same loop for the shell settings document, without a byte count.
void ReadEmbeddedShellSettings(benchmark::State& state) {
  for (auto _ : state) {
    auto config = tovi::shell::parse_shell_config(tovi::resources::shell_settings_json());
    if (!config.ok()) state.SkipWithError(config.error().text().c_str());
    benchmark::DoNotOptimize(config);
  }
}
BENCHMARK(ReadEmbeddedShellSettings);

// Both documents and the start-up checks, exactly as start-up runs them.
void ReadEmbeddedDocuments(benchmark::State& state) {
  for (auto _ : state) {
    // The error here is a plain string, while the parsers above return an error whose text() is
    // printed.
    auto documents = tovi::startup::read_embedded_documents();
    if (!documents.ok()) state.SkipWithError(documents.error().c_str());
    benchmark::DoNotOptimize(documents);
  }
}
BENCHMARK(ReadEmbeddedDocuments);

void WriteWindowConfig(benchmark::State& state) {
  // Parsed once outside the timed loop, so only the writing is measured; front() requires the
  // embedded configuration to have at least one window.
  auto config = tovi::app::parse_tovi_config(tovi::resources::tovi_json());
  if (!config.ok()) {
    state.SkipWithError(config.error().text().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tovi::app::write_window_config(config->windows.front()));
}
BENCHMARK(WriteWindowConfig);

}  // namespace

// Supplies a main that reads the benchmark flags and runs the four registered benchmarks.
BENCHMARK_MAIN();
