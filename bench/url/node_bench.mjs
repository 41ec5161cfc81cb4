// Parses the corpus with Node's built-in URL parser (the WHATWG URL class) and prints the time per
// address. Each entry is parsed as `new URL(input, base)`, which parses the base text too, as the C++
// benchmark does.
//
// Usage: node node_bench.mjs <corpus-file> [rounds]
import { readCorpus } from './corpus.mjs';

const [corpusPath, roundsArg] = process.argv.slice(2);
const corpus = readCorpus(corpusPath);
const rounds = Number(roundsArg ?? 200);

function parseAll() {
  let sink = 0;
  for (const [input, base] of corpus) {
    const url = base === undefined ? new URL(input) : new URL(input, base);
    sink += url.href.length;
  }
  return sink;
}

for (let i = 0; i < 20; i++) parseAll();  // let the JIT settle

const samples = [];
let sink = 0;
for (let i = 0; i < rounds; i++) {
  const start = process.hrtime.bigint();
  sink += parseAll();
  samples.push(Number(process.hrtime.bigint() - start) / corpus.length);
}
samples.sort((a, b) => a - b);
const median = samples[Math.floor(samples.length / 2)];
console.log(JSON.stringify({ parser: `node ${process.version} URL`, urls: corpus.length,
  ns_per_url_median: median, ns_per_url_best: samples[0], sink }));
