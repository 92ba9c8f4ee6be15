// Browser figures of the search for one listing made by bench/search.py
// (BASE/on: search on, BASE/off: search off): headless Chromium, from a local
// HTTP server (python3 -m http.server) and from file://. Prints JSON lines.
import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');
const base = process.argv[2];
const port = 8800 + Math.floor(Math.random() * 1000);

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

async function fresh(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const loaded = [];
  page.on('requestfinished', (r) => loaded.push(r.url()));
  await page.goto(url, { waitUntil: 'load' });
  return { page, loaded };
}

// Bytes of the index files the page loaded, from their sizes on disk.
function indexBytes(loaded, root, site) {
  return loaded.filter((u) => u.includes('.search')).reduce((sum, u) => {
    const name = decodeURIComponent(new URL(u).pathname.split('/').pop());
    return sum + statSync(join(site, name)).size;
  }, 0);
}

const busy = (page) => page.waitForFunction(() =>
  document.getElementById('kelo-search-results').getAttribute('aria-busy') === 'false',
  { polling: 20, timeout: 600000 });

async function measure(browser, url, site, query) {
  const out = { query };
  // First keystroke on a fresh page: time to the first result shown.
  let { page, loaded } = await fresh(browser, url);
  out.first_paint_ms = await page.evaluate(() =>
    performance.getEntriesByName('first-contentful-paint')[0]?.startTime);
  out.index_loaded_before_focus = loaded.filter((u) => u.includes('.search')).length;
  await page.focus('#kelo-search');
  let start = Date.now();
  await page.keyboard.type(query[0]);
  await page.waitForFunction(() => document.querySelector('#kelo-search-results li'),
                             { polling: 20, timeout: 600000 });
  out.first_letter_first_results_ms = Date.now() - start;
  await busy(page);
  out.first_letter_complete_ms = Date.now() - start;
  await page.close();
  // A first query of three or more letters at once (pasted): time and bytes.
  ({ page, loaded } = await fresh(browser, url));
  await page.focus('#kelo-search');
  start = Date.now();
  await page.evaluate((q) => {
    const box = document.getElementById('kelo-search');
    box.value = q;
    box.dispatchEvent(new Event('input'));
  }, query);
  await page.waitForFunction(() => document.querySelector('#kelo-search-results li'),
                             { polling: 20, timeout: 600000 });
  out.query_first_results_ms = Date.now() - start;
  await busy(page);
  out.query_complete_ms = Date.now() - start;
  out.query_bytes = indexBytes(loaded, url, site);
  out.found = await page.$eval('#kelo-search-status', (s) => s.textContent);
  // Further keystrokes: remove and add the last letter.
  const further = [];
  for (let i = 0; i < 5; ++i) {
    for (const key of ['Backspace', query[query.length - 1]]) {
      start = Date.now();
      await page.keyboard.press(key);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      await busy(page);
      further.push(Date.now() - start);
    }
  }
  out.further_keystroke_ms = median(further);
  await page.close();
  return out;
}

async function filterKeystroke(browser, url) {
  const { page } = await fresh(browser, url);
  await page.focus('input.filter');
  const times = [];
  for (const key of ['h', 'o', 'l', 'Backspace', 'l']) {
    const start = Date.now();
    await page.keyboard.press(key);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
    times.push(Date.now() - start);
  }
  const paint = await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime);
  await page.close();
  return { filter_keystroke_ms: median(times.slice(1)), filter_first_keystroke_ms: times[0], first_paint_ms: paint };
}

const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
                                 '--directory', base], { stdio: 'ignore' });
await new Promise((r) => setTimeout(r, 800));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  protocolTimeout: 900000, args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'] });
try {
  const site = join(base, 'on');
  // The biggest folder page of the listing, with the filter, as the page-local comparison.
  const folderPage = 'index-3.html';
  for (const [where, root] of [['http', `http://127.0.0.1:${port}/on/`],
                               ['file', pathToFileURL(site).href + '/']]) {
    for (const query of ['invoice 0004711', 'holiday', 'résumé 00123']) {
      try {
        const row = await measure(browser, root + folderPage, site, query);
        console.log(JSON.stringify({ where, ...row }));
      } catch (error) {
        console.log(JSON.stringify({ where, query, error: String(error).slice(0, 200) }));
      }
    }
    const off = where === 'http' ? `http://127.0.0.1:${port}/off/${folderPage}`
                                 : pathToFileURL(join(base, 'off', folderPage)).href;
    try {
      console.log(JSON.stringify({ where, search_off: await filterKeystroke(browser, off) }));
    } catch (error) {
      console.log(JSON.stringify({ where, search_off: String(error).slice(0, 200) }));
    }
  }
} finally {
  await browser.close();
  server.kill();
}
