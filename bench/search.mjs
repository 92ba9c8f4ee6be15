// Browser figures of the search for one listing made by bench/search.py
// (BASE/on: search on, BASE/off: the same tree with the search off, both with
// the filter): headless Chromium, from a local HTTP server (python3 -m
// http.server) and from file://. Prints JSON lines. With "keys" as the third
// argument only a pasted query and the further keystrokes after it are timed.
import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');
const base = process.argv[2];
const rounds = Number(process.argv[3] || 3);
const keysOnly = process.argv[4] === 'keys';
const port = 8800 + Math.floor(Math.random() * 1000);
const folderPage = 'index-3.html';  // a folder page of the listing
const wait = 120000;

const median = (values) => {
  const s = values.filter((v) => typeof v === 'number').sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : null;
};

// A fresh page; the index files it fetched, with their sizes on disk.
async function fresh(browser, url, site) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  // Each page fetches the index itself: the browser's cache, shared by the
  // pages, would serve later rounds over HTTP from memory.
  await page.setCacheEnabled(false);
  const fetched = [];
  page.on('requestfinished', (r) => {
    const name = decodeURIComponent(new URL(r.url()).pathname.split('/').pop());
    // The index's files; the field's own script is not the index.
    if (name.includes('.search') && !name.endsWith('.search-ui.js')) {
      fetched.push(statSync(join(site, name)).size);
    }
  });
  await page.goto(url, { waitUntil: 'load' });
  const bytes = () => fetched.reduce((a, b) => a + b, 0);
  return { page, fetched, bytes };
}

const paint = (page) => page.evaluate(() => new Promise((done) => {
  new PerformanceObserver((list) => {
    const entry = list.getEntries().find((e) => e.name === 'first-contentful-paint');
    if (entry) done(entry.startTime);
  }).observe({ type: 'paint', buffered: true });
  setTimeout(() => done(null), 3000);
}));
// The first results, or the answer that there are none.
const firstResult = (page) => page.waitForFunction(() => {
  const list = document.getElementById('kelo-search-results');
  return list.querySelector('li') || (list.getAttribute('aria-busy') === 'false' &&
    document.getElementById('kelo-search-status').textContent !== '');
}, { polling: 10, timeout: wait });
const settled = (page) => page.waitForFunction(() =>
  document.getElementById('kelo-search-results').getAttribute('aria-busy') === 'false',
{ polling: 10, timeout: wait });

// In the page, from the next keydown: when the results list or the status
// line first changes (the first results of the new query, or its answer) and
// when the answer is complete. Read by keyTimes once settled.
const watchKey = (page) => page.evaluate(() => {
  const list = document.getElementById('kelo-search-results');
  const status = document.getElementById('kelo-search-status');
  const t = window.benchKey = { down: null, first: null, complete: null };
  document.addEventListener('keydown', () => { t.down = performance.now(); }, { once: true, capture: true });
  const observer = new MutationObserver((records) => {
    if (t.down === null) return;
    const now = performance.now();
    for (const r of records) {
      if (r.type !== 'attributes') { if (t.first === null) t.first = now; }
      else if (list.getAttribute('aria-busy') === 'false' && t.complete === null) t.complete = now;
    }
    if (t.complete !== null) { if (t.first === null) t.first = now; observer.disconnect(); }
  });
  observer.observe(list, { childList: true, attributes: true, attributeFilter: ['aria-busy'] });
  observer.observe(status, { childList: true, characterData: true, subtree: true });
});
const keyTimes = async (page) => {
  await page.waitForFunction(() => window.benchKey.complete !== null, { polling: 10, timeout: wait });
  return page.evaluate(() => {
    const t = window.benchKey;
    return { first_ms: Math.round(t.first - t.down), complete_ms: Math.round(t.complete - t.down) };
  });
};

// Times `action` until first results and until the answer is complete.
async function timed(page, bytes, action) {
  const start = Date.now();
  await action();
  const out = {};
  try {
    await firstResult(page);
    out.first_ms = Date.now() - start;
    out.first_bytes = bytes();
    await settled(page);
    out.complete_ms = Date.now() - start;
    out.complete_bytes = bytes();
  } catch (error) {
    out.error = `not complete in ${wait} ms`;
    out.bytes_so_far = bytes();
  }
  out.status = await page.$eval('#kelo-search-status', (s) => s.textContent);
  return out;
}

// Times `text` put into the field at once, as pasted, on the fresh `view`.
async function pasteTimed(view, text) {
  await view.page.focus('#kelo-search');
  return timed(view.page, view.bytes, () => view.page.evaluate((q) => {
    const box = document.getElementById('kelo-search');
    box.value = q;
    box.dispatchEvent(new Event('input'));
  }, text));
}

async function query(browser, url, site, text) {
  console.error('query', url, text);
  const { page, fetched, bytes } = await fresh(browser, url, site);
  const out = { query: text, index_files_before_focus: fetched.length };
  if (!keysOnly) {
    await page.focus('#kelo-search');
    // The first keystroke of the query typed, on a page whose index is not loaded.
    out.first_key = await timed(page, bytes, () => page.keyboard.type(text[0]));
  }
  await page.close();
  // The whole query at once, as pasted, on a fresh page.
  const second = await fresh(browser, url, site);
  out.pasted = await pasteTimed(second, text);
  // Further keystrokes: take away the last letter and type it again.
  // The first Backspace after the paste is timed apart as well: its shorter
  // query was never asked.
  const further = [], furtherFirst = [];
  for (let i = 0; i < 3 && !out.pasted.error; ++i) {
    for (const key of ['Backspace', text[text.length - 1]]) {
      await watchKey(second.page);
      const start = Date.now();
      await second.page.keyboard.press(key);
      await second.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      await settled(second.page);
      further.push(Date.now() - start);
      const times = await keyTimes(second.page);
      furtherFirst.push(times.first_ms);
      if (!out.first_backspace) out.first_backspace = times;
    }
  }
  out.further_key_ms = median(further);
  out.further_keys = further;  // Backspace, letter, Backspace, ...
  // In the page, from the keydown to the first results shown.
  out.further_first_ms = median(furtherFirst);
  out.further_first_keys = furtherFirst;
  await second.page.close();
  // A letter the page has not been asked before: the query but its last
  // letter pasted, then the last letter typed.
  const third = await fresh(browser, url, site);
  const start = await pasteTimed(third, text.slice(0, -1));
  if (!start.error) {
    await watchKey(third.page);
    const begin = Date.now(), before = third.bytes();
    await third.page.keyboard.press(text[text.length - 1]);
    await third.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await settled(third.page);
    out.new_letter_ms = Date.now() - begin;
    out.new_letter_bytes = third.bytes() - before;
    out.new_letter_first_ms = (await keyTimes(third.page)).first_ms;
  }
  await third.page.close();
  // The first Backspace after a pasted query once the page has had a second
  // to itself, as a person reading the results gives it; the bytes fetched by
  // then are those of the query and of what was fetched ahead of a keystroke.
  const fourth = await fresh(browser, url, site);
  const pasted = await pasteTimed(fourth, text);
  if (!pasted.error) {
    await new Promise((r) => setTimeout(r, 1000));
    out.bytes_after_idle = fourth.bytes();
    await watchKey(fourth.page);
    await fourth.page.keyboard.press('Backspace');
    out.backspace_after_idle = await keyTimes(fourth.page);
  }
  await fourth.page.close();
  return out;
}

// The filter of the same folder page: a keystroke to the next frame.
async function filterKeys(browser, url, site) {
  console.error('filter', url);
  const { page } = await fresh(browser, url, site);
  await page.focus('input.filter');
  const times = [];
  for (const key of ['h', 'o', 'l', 'Backspace', 'l']) {
    const start = Date.now();
    await page.keyboard.press(key);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
    times.push(Date.now() - start);
  }
  await page.close();
  return { filter_first_key_ms: times[0], filter_further_key_ms: median(times.slice(1)) };
}

// First paint of the same folder page with the search on and off, loaded in
// turn so that neither side is always the first after a query.
async function firstPaints(browser, on, off) {
  console.error('paint', on.url);
  const values = { on: [], off: [] };
  for (let i = 0; i < 6; ++i) {
    for (const [side, where] of i % 2 ? [['off', off], ['on', on]] : [['on', on], ['off', off]]) {
      const { page, fetched } = await fresh(browser, where.url, where.site);
      values[side].push(await paint(page));
      if (fetched.length) values[side].push('index loaded before focus');
      await page.close();
    }
  }
  return { first_paint_on_ms: median(values.on), first_paint_off_ms: median(values.off),
           index_loaded_before_focus: values.on.some((v) => typeof v === 'string') };
}

const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
  '--directory', base], { stdio: 'ignore' });
await new Promise((r) => setTimeout(r, 800));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  protocolTimeout: 900000, args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'] });
try {
  const on = join(base, 'on');
  const off = join(base, 'off');
  for (const where of ['file', 'http']) {
    const url = (side) => (where === 'http' ? `http://127.0.0.1:${port}/${side}/${folderPage}`
      : `${pathToFileURL(join(base, side)).href}/${folderPage}`);
    const rows = [];
    for (let round = 0; round < rounds; ++round) {
      const row = { round };
      if (!keysOnly) {
        Object.assign(row, await firstPaints(browser, { url: url('on'), site: on },
                                             { url: url('off'), site: off }));
        row.filter = await filterKeys(browser, url('on'), on);
      }
      row.queries = [];
      for (const text of ['img 0004711', 'holiday', 'holiday 00099', 'café 2']) {
        row.queries.push(await query(browser, url('on'), on, text));
      }
      rows.push(row);
      console.log(JSON.stringify({ where, ...row }));
    }
  }
} finally {
  await browser.close();
  server.kill();
}
