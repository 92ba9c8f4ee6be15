// Browser timings of big pages in headless Chromium, with the switches off
// and on, side by side in one run: first paint, page ready (first frame after
// the load event), scroll to the end, and with the filter and sort script a
// keystroke and each sort. Figures, not pass or fail.
// usage: node bench/browser.mjs TABULET [--rows N,N] [--rounds N]
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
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
const rowCounts = option('--rows', '50000,200000').split(',').map(Number);
const rounds = Number(option('--rounds', '3'));
const work = mkdtempSync(join(tmpdir(), 'tavolin-bench-browser-'));

function make(name, rows, flags) {
  const main = execFileSync('python3', [fixture, tabulet, join(work, name), '--rows',
                                        String(rows), ...flags]).toString().trim();
  return pathToFileURL(main).href;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Time from an action in the page to the next frame after it.
const timed = (page, action) => page.evaluate(async (action) => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  await frame();
  const start = performance.now();
  if (action.type === 'filter') {
    const box = document.querySelector('input.filter');
    box.value = action.value;
    box.dispatchEvent(new Event('input'));
  } else if (action.type === 'sort') {
    const tables = [...document.querySelectorAll('.kelo table')];
    const biggest = tables.reduce((a, b) => (a.rows.length > b.rows.length ? a : b));
    biggest.querySelector(`th.col-${action.column} button`).click();
  } else if (action.type === 'scroll') {
    window.scrollTo(0, document.documentElement.scrollHeight);
  }
  await frame();
  return performance.now() - start;
}, action);

async function measure(browser, url, withScript) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto(url, { waitUntil: 'load', timeout: 600000 });
  const load = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    r({ firstPaint: paint ? paint.startTime : NaN, ready: performance.now() });
  })));
  const result = { ...load, scroll: await timed(page, { type: 'scroll' }) };
  if (withScript) {
    result.keystroke = await timed(page, { type: 'filter', value: 'row 1' });
    result.keystroke2 = await timed(page, { type: 'filter', value: 'row 12' });
    result.clear = await timed(page, { type: 'filter', value: '' });
    result.sortSize = await timed(page, { type: 'sort', column: 'size' });
    result.sortDate = await timed(page, { type: 'sort', column: 'date' });
    result.sortName = await timed(page, { type: 'sort', column: 'file' });
  }
  await page.close();
  return result;
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  for (const rows of rowCounts) {
    const variants = [
      ['switches off', make(`plain-${rows}`, rows, []), false],
      ['modern look', make(`modern-${rows}`, rows, ['--modern']), false],
      ['modern + filter', make(`both-${rows}`, rows, ['--modern', '--filter']), true],
    ];
    console.log(`\n${rows} rows in one folder, layout 0, median of ${rounds} (ms)`);
    for (const [name, url, withScript] of variants) {
      const runs = [];
      for (let i = 0; i < rounds; ++i) runs.push(await measure(browser, url, withScript));
      const keys = Object.keys(runs[0]);
      const line = keys.map((k) => `${k} ${median(runs.map((r) => r[k])).toFixed(0)}`).join(', ');
      console.log(`  ${name.padEnd(16)} ${line}`);
    }
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
