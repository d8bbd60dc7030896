// ./bench's jobs in the page's WebAssembly build (build/web-bench/web/umo-web-bench.js: the
// page's program with the jobs beside it, linked with the page's options) under node, measured
// as the native runs are: every job prepared on a unit of its own, repeated until a run lasts
// at least MIN_TIME seconds of the process's CPU time, REPETITIONS runs of every job with the
// jobs in a new random order each time, the median kept.
//
//   node wasm_jobs.mjs MODULE OUT [REPETITIONS] [MIN_TIME]
//
// OUT gets lines for umo_side_by_side's --peers-file: "JOB wasm MEDIAN_NS what it does" and
// "screen JOB HASH", the FNV-1a hash of the job's screen after its first repetition, which the
// native build checks against its own.
import { writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [, , modulePath, outPath, repetitionsText = '15', minTimeText = '0.04'] = process.argv;
if (!modulePath || !outPath) {
  console.error('usage: node wasm_jobs.mjs MODULE OUT [REPETITIONS] [MIN_TIME]');
  process.exit(2);
}
const repetitions = Number(repetitionsText);
const minTime = Number(minTimeText) * 1e9;

const require = createRequire(import.meta.url);
const createUmo = require(resolve(modulePath));
// The page's side of the program, which the jobs never call: a stub.
const page = { line() {}, output() {}, problem() {} };
const umo = await createUmo({ umoPage: page, print() {}, printErr: (text) => console.error(text) });

const jobs = [
  'lines', 'circles', 'flood-empty', 'flood-comb', 'flood-spiral', 'fill-direct', 'fill-mapped',
  'pattern-box', 'copy-aligned', 'copy-shifted', 'frame-4', 'frame-6', 'turtle-hidden',
  'turtle-shown', 'turtle-inside', 'turtle-edge', 'turtle-corner',
];

const prepare = (job) => {
  if (umo.ccall('umo_bench_prepare', 'number', ['string'], [job]) !== 1) {
    throw new Error(`the WebAssembly build has no job ${job}`);
  }
};
const cpuNanoseconds = () => {
  const used = process.cpuUsage();
  return (used.user + used.system) * 1e3;
};
// The CPU time of n repetitions (an even number: the sprite jobs step forward and back).
const timed = (n) => {
  const start = cpuNanoseconds();
  umo._umo_bench_steps(n);
  return cpuNanoseconds() - start;
};

const lines = [];
const counts = new Map();
for (const job of jobs) {
  prepare(job);
  umo._umo_bench_steps(1);
  lines.push(`screen ${job} ${(umo._umo_bench_hash() >>> 0).toString(16)}`);
  prepare(job);
  let n = 2;
  for (let t = timed(n); t < minTime; t = timed(n)) {
    n = Math.max(2 * n, 2 * Math.ceil((minTime * 1.2 * n) / Math.max(t, 1) / 2));
  }
  counts.set(job, n);
}

const times = new Map(jobs.map((job) => [job, []]));
for (let r = 0; r < repetitions; ++r) {
  const order = [...jobs];
  for (let i = order.length - 1; i > 0; --i) {
    const j = Math.floor(Math.random() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  for (const job of order) {
    prepare(job);
    const n = counts.get(job);
    times.get(job).push(timed(n) / n);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = (sorted.length - 1) / 2;
  return (sorted[Math.floor(middle)] + sorted[Math.ceil(middle)]) / 2;
};
for (const job of jobs) {
  lines.push(`${job} wasm ${median(times.get(job))} the page's WebAssembly build under node ` +
             `${process.version}, the same work`);
}
writeFileSync(outPath, lines.join('\n') + '\n');
