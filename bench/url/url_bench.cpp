// URL parsing over the benchmark corpus (see make_corpus.mjs): each entry's base, when it has one, is
// parsed too, as `new URL(input, base)` does in Node, so compare.sh can set the two figures side by side.
//
// Usage: tovi_url_bench <corpus-file> [benchmark flags]   (or TOVI_URL_CORPUS=<corpus-file>)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

// One corpus entry: the input and, when the corpus gives one, the base it is resolved against.
struct Entry {
  std::string input;
  std::optional<std::string> base;
};

// Filled once by main before any benchmark runs and only read afterwards.
std::vector<Entry> g_corpus;

// Each entry is a header line with two decimal lengths, then the input bytes, then the base bytes,
// with no separator; a negative base length means no base. A header "4 19" takes the next 4 bytes
// as input and the 19 after them as base. Taking bytes by length lets inputs contain newlines.
bool read_corpus(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t newline = data.find('\n', pos);
    // A header with no newline after it means the file ends partway through an entry.
    if (newline == std::string::npos) return false;
    long input_length = 0;
    long base_length = 0;
    if (std::sscanf(data.c_str() + pos, "%ld %ld", &input_length, &base_length) != 2) return false;
    pos = newline + 1;
    // Rejects negative input lengths and lengths that would run past the end of the data.
    if (input_length < 0 || pos + input_length > data.size()) return false;
    Entry entry{data.substr(pos, input_length), std::nullopt};
    pos += input_length;
    if (base_length >= 0) {
      if (pos + base_length > data.size()) return false;
      entry.base = data.substr(pos, base_length);
      pos += base_length;
    }
    g_corpus.push_back(std::move(entry));
  }
  // An empty file yields no entries and also counts as a failure.
  return !g_corpus.empty();
}

void BM_ParseCorpus(benchmark::State& state) {
  size_t sink = 0;
  // The base is parsed again inside the timed loop for every entry, as each `new URL(input, base)`
  // parses its base too.
  for (auto _ : state) {
    for (const Entry& entry : g_corpus) {
      std::optional<tovi::url::Url> base;
      if (entry.base) base = tovi::url::Url::parse(*entry.base);
      const auto url = tovi::url::Url::parse(entry.input, base ? &*base : nullptr);
      // Summing href lengths uses every result, so the parses cannot be optimized away; a failed
      // parse adds 0.
      sink += url ? url->href().size() : 0;
    }
    benchmark::DoNotOptimize(sink);
  }
  // The invariant rate multiplies the URL count by the iterations and divides by the time, and
  // kInvert turns that into time per URL: 10,000 URLs at 5 ms per iteration give 2,000,000 per
  // second, shown as 500 ns.
  state.counters["urls"] = static_cast<double>(g_corpus.size());
  // Seconds per address (printed with an "n" for nanoseconds).
  state.counters["per_url"] = benchmark::Counter(static_cast<double>(g_corpus.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Microseconds, since one iteration parses the whole corpus.
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMicrosecond);

// The addresses the application handles most: absolute http(s) URLs without a base.
void BM_ParseAbsoluteHttps(benchmark::State& state) {
  const std::string inputs[] = {
      "https://melowyn.app/",
      "https://melowyn.app/app/inbox?folder=starred&page=2#msg-1042",
      "https://accounts.example.org/o/oauth2/auth?client_id=abc&redirect_uri=https%3A%2F%2Fmelowyn.app%2Fcb",
      "http://127.0.0.1:8080/download/report%202024.pdf",
  };
  for (auto _ : state) {
    for (const std::string& input : inputs) {
      auto url = tovi::url::Url::parse(input);
      benchmark::DoNotOptimize(url);
    }
  }
  // Four inputs per iteration, so items per second counts single parses.
  state.SetItemsProcessed(state.iterations() * std::size(inputs));
}
BENCHMARK(BM_ParseAbsoluteHttps);

}  // namespace

int main(int argc, char** argv) {
  const char* path = std::getenv("TOVI_URL_CORPUS");
  // A first argument not starting with '-' overrides the environment variable and is removed, so
  // `tovi_url_bench corpus.txt --benchmark_filter=Https` reaches Initialize as `tovi_url_bench
  // --benchmark_filter=Https`.
  if (argc > 1 && argv[1][0] != '-') {
    path = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  // The corpus is required even when only BM_ParseAbsoluteHttps is selected.
  if (!path || !read_corpus(path)) {
    std::fprintf(stderr, "tovi_url_bench: give the corpus file written by make_corpus.mjs (argument or TOVI_URL_CORPUS)\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  // Unknown flags exit with 1, apart from the 2 used for a missing or unreadable corpus.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
