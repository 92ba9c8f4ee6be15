// Browser timings of big pages in headless Chromium, with the switches off
// and on, side by side in one run, rounds interleaved so that a change of the
// machine's load falls on every variant alike. With --reference, the same
// pages written by another build of the program are measured in the same
// rounds, and the figures are given as ratios to it. Figures, not pass or fail.
//
// Per page: first paint; usable (the first frame after first paint in which a
// scroll by three screens has moved the page and rows are drawn, measured
// while the page still loads); ready (the first frame after the load event);
// scroll to the end once loaded; with the filter and sort script a keystroke
// (input to the next frame), and each sort: to the next frame, and until all
// rows are in place (...Done); the page's height as loaded (heightShown, px).
// The page without switches is measured only up to --plain-up-to rows: at
// 200,000 rows one load of it takes minutes.
// usage: node bench/browser.mjs TABULET [--reference TABULET] [--rows N,N] [--rounds N]
//                               [--plain-up-to N]
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');
const fixture = fileURLToPath(new URL('../tests/web/fixture.py', import.meta.url));

const args = process.argv.slice(2);
const tabulet = args[0];
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i > 0 ? args[i + 1] : fallback;
};
const reference = option('--reference', '');
const rowCounts = option('--rows', '50000,200000').split(',').map(Number);
const rounds = Number(option('--rounds', '3'));
const plainUpTo = Number(option('--plain-up-to', '50000'));
const work = mkdtempSync(join(tmpdir(), 'tavolin-bench-browser-'));

function make(program, name, rows, flags) {
  const main = execFileSync('python3', [fixture, program, join(work, name), '--rows',
                                        String(rows), ...flags]).toString().trim();
  return pathToFileURL(main).href;
}

const median = (values) => {
  const known = values.filter((v) => typeof v === 'number' && !Number.isNaN(v)).sort((a, b) => a - b);
  return known.length ? known[Math.floor(known.length / 2)] : NaN;
};
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

// Time from an action in the page to the next frame after it; for a sort
// also until every group has its rows (the table is no longer busy).
const timed = (page, action) => page.evaluate(async (action) => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  await frame();
  const tables = [...document.querySelectorAll('.kelo table')];
  const biggest = tables.reduce((a, b) => (a.rows.length > b.rows.length ? a : b));
  const start = performance.now();
  if (action.type === 'filter') {
    const box = document.querySelector('input.filter');
    box.value = action.value;
    box.dispatchEvent(new Event('input'));
  } else if (action.type === 'sort') {
    biggest.querySelector(`th.col-${action.column} button`).click();
  } else if (action.type === 'scroll') {
    window.scrollTo(0, document.documentElement.scrollHeight);
  }
  await frame();
  const answer = performance.now() - start;
  if (action.type !== 'sort') return answer;
  while (biggest.hasAttribute('aria-busy')) await frame();
  return [answer, performance.now() - start];
}, action);

// Runs in the page from its first byte: after first paint, scrolls by three
// screens each frame until the page has moved and a row is drawn where the
// screen's middle is.
function watchUsable() {
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  new PerformanceObserver(async (list, observer) => {
    if (!list.getEntriesByName('first-contentful-paint').length) return;
    observer.disconnect();
    for (;;) {
      window.scrollTo(0, 3 * innerHeight);
      await frame();
      const hit = document.elementFromPoint(innerWidth / 4, innerHeight / 2);
      if (scrollY > 0 && hit && hit.closest('tr')) break;
    }
    window.tavolinUsable = performance.now();
  }).observe({ type: 'paint', buffered: true });
}

async function measure(browser, url, withScript) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.evaluateOnNewDocument(watchUsable);
  await page.goto(url, { waitUntil: 'load', timeout: 600000 });
  const ready = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => {
    r(performance.now());
  })));
  await page.waitForFunction(() => window.tavolinUsable !== undefined, { timeout: 600000 });
  const [firstPaint, usable] = await page.evaluate(() => [
    performance.getEntriesByName('first-contentful-paint')[0].startTime, window.tavolinUsable]);
  // How long the page claims to be while most groups are off screen (px).
  const heightShown = await page.evaluate(() => document.documentElement.scrollHeight);
  const result = { firstPaint, usable, ready, scroll: await timed(page, { type: 'scroll' }) };
  if (withScript) {
    // The first keystroke matches every row: it costs what reading the rows
    // still costs right after loading.
    result.firstKeystroke = await timed(page, { type: 'filter', value: 'r' });
    result.keystroke = await timed(page, { type: 'filter', value: 'row 1' });
    result.keystroke2 = await timed(page, { type: 'filter', value: 'row 12' });
    result.clear = await timed(page, { type: 'filter', value: '' });
    for (const [name, column] of [['sortSize', 'size'], ['sortSizeBack', 'size'],
                                  ['sortDate', 'date'], ['sortName', 'file']]) {
      const [answer, done] = await timed(page, { type: 'sort', column });
      result[name] = answer;
      result[`${name}Done`] = done;
    }
  }
  result.heightShown = heightShown;
  await page.close();
  return result;
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
  protocolTimeout: 600000,
});
try {
  console.log(`load average ${load()} at the start`);
  for (const rows of rowCounts) {
    const variants = [];
    if (rows <= plainUpTo) {
      variants.push({ name: 'switches off', url: make(tabulet, `plain-${rows}`, rows, []),
                      script: false });
    }
    variants.push(
      { name: 'modern look', url: make(tabulet, `modern-${rows}`, rows, ['--modern']),
        script: false },
      { name: 'modern + filter', url: make(tabulet, `both-${rows}`, rows, ['--modern', '--filter']),
        script: true });
    if (reference) {
      variants.push(
        { name: 'modern look', url: make(reference, `ref-modern-${rows}`, rows, ['--modern']),
          script: false, reference: true },
        { name: 'modern + filter', script: true, reference: true,
          url: make(reference, `ref-both-${rows}`, rows, ['--modern', '--filter']) });
    }
    for (const variant of variants) variant.runs = [];
    for (let i = 0; i < rounds; ++i) {
      for (const variant of variants) variant.runs.push(await measure(browser, variant.url, variant.script));
    }
    console.log(`\n${rows} rows in one folder, layout 0, median of ${rounds} rounds (ms), ` +
                `load average ${load()}`);
    const medians = new Map();
    for (const variant of variants) {
      const keys = Object.keys(variant.runs[0]);
      const figures = Object.fromEntries(keys.map((k) => [k, median(variant.runs.map((r) => r[k]))]));
      medians.set(`${variant.reference ? 'ref ' : ''}${variant.name}`, figures);
      const label = `${variant.reference ? 'reference' : 'this build'}, ${variant.name}`;
      console.log(`  ${label.padEnd(28)} ` +
                  keys.map((k) => `${k} ${figures[k].toFixed(0)}`).join(', '));
    }
    if (reference) {
      for (const name of ['modern look', 'modern + filter']) {
        const ours = medians.get(name);
        const theirs = medians.get(`ref ${name}`);
        console.log(`  ratio to reference, ${name.padEnd(16)} ` + Object.keys(ours)
          .map((k) => `${k} ${(ours[k] / theirs[k]).toFixed(2)}`).join(', '));
      }
    }
  }
  console.log(`\nload average ${load()} at the end`);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
