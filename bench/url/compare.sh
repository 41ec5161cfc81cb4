#!/usr/bin/env bash
# URL parsing: this project's parser and Node's built-in URL parser on the same corpus (the WPT URL
# inputs that parse, plus about a thousand generated realistic addresses), printed side by side.
# Usage: bench/url/compare.sh [build-dir]
# The build dir (default build/bench) is configured with -DTOVI_BUILD_BENCH=ON when it has no cache yet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVI_BUILD_BENCH=ON \
    -DTOVI_WITH_GTK=OFF -DTOVI_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tovi_url_bench >/dev/null
bench=$(find "$build" -name tovi_url_bench -type f -perm -u+x | head -n 1)

wpt="$root/../shared/testdata/wpt-url/urltestdata.json"
if [ ! -f "$wpt" ]; then
  echo "note: $wpt not found; the corpus holds the generated addresses only" >&2
  wpt=-
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
node "$here/make_corpus.mjs" "$wpt" "$work/corpus.bin" 2>/dev/null
"$bench" "$work/corpus.bin" --benchmark_filter=BM_ParseCorpus --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/tovi.json" 2>/dev/null
node "$here/node_bench.mjs" "$work/corpus.bin" >"$work/node.json"

node - "$work/tovi.json" "$work/node.json" <<'JS'
const fs = require('node:fs');
const [toviPath, nodePath] = process.argv.slice(2);
const tovi = JSON.parse(fs.readFileSync(toviPath, 'utf8'));
const node = JSON.parse(fs.readFileSync(nodePath, 'utf8'));
const median = tovi.benchmarks.find((b) => b.aggregate_name === 'median');
const toviNs = median.per_url * 1e9;
const nodeNs = node.ns_per_url_median;
const row = (name, value) => console.log(`  ${name.padEnd(34)}${value}`);
console.log(`URL parsing, ${node.urls} addresses (WPT inputs + generated), ns per address (median):`);
row('tovi::url::Url::parse', toviNs.toFixed(1));
row(`${node.parser} (new URL)`, nodeNs.toFixed(1));
row('ratio tovi / node', (toviNs / nodeNs).toFixed(2) + (toviNs <= nodeNs ? '  (not slower than Node)' : '  (SLOWER than Node)'));
JS
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
