// Reads the corpus file that make_corpus.mjs writes: a list of [input, base or undefined].
import { readFileSync } from 'node:fs';

export function readCorpus(path) {
  const data = readFileSync(path);
  const entries = [];
  let pos = 0;
  while (pos < data.length) {
    const newline = data.indexOf(0x0a, pos);
    const [inputLength, baseLength] = data.toString('latin1', pos, newline).split(' ').map(Number);
    pos = newline + 1;
    const input = data.toString('utf8', pos, pos + inputLength);
    pos += inputLength;
    let base;
    if (baseLength >= 0) {
      base = data.toString('utf8', pos, pos + baseLength);
      pos += baseLength;
    }
    entries.push([input, base]);
  }
  return entries;
}
