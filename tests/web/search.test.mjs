// The search over the whole listing in a real browser (headless Chromium by
// puppeteer-core), from file:// and from a local web server: its results
// against a brute force over the machine-readable listing of the same run,
// its links against the files on disk, names as data, the keyboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, existsSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, dirname, extname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const tabulet = process.env.TAVOLIN_TABULET;
const work = mkdtempSync(join(tmpdir(), 'tavolin-search-'));
let browser;
let server;
let serverPort;

function run(name, ...flags) {
  const main = execFileSync('python3', [join(here, 'fixture.py'), tabulet, join(work, name),
                                        '--json', ...flags]).toString().trim();
  return { main, site: dirname(main), src: join(work, name, 'src'),
           listing: JSON.parse(readFileSync(main.replace(/\.html$/, '.json'), 'utf8')) };
}

// A static server over `work`, as a plain web server would serve it.
function serve() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  server = createServer((request, response) => {
    const path = join(work, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!path.startsWith(work) || !existsSync(path) || !statSync(path).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
    response.end(readFileSync(path));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => {
    serverPort = server.address().port;
    done();
  }));
}
const httpUrl = (fixture, page) =>
  `http://127.0.0.1:${serverPort}/${fixture}/site/${page}`;

// The filter's folding: lower case, accents removed.
const fold = (value) => {
  value = value.toLowerCase();
  return /^[\x00-\x7f]*$/.test(value) ? value : value.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
};
const pad = (d) => { d = d.replace(/^0+(?=\d)/, ''); return String.fromCharCode(65 + d.length) + d; };

// What the listing lists, from its machine-readable form: every file, and
// every folder but the top one, with the path of the folder it is in.
function entries(listing, withFolders = true) {
  const byId = new Map(listing.folders.map((f) => [f.id, f]));
  const out = [];
  for (const folder of listing.folders) {
    if (withFolders && folder.parent !== 0) {
      out.push({ name: folder.name + '/', folded: fold(folder.name), path: byId.get(folder.parent).path });
    }
    for (const file of folder.files) out.push({ name: file.name, folded: fold(file.name), path: folder.path });
  }
  return out;
}

// The brute force: every word in the name; names starting with the first
// word first, then natural order of path and name.
function expected(all, query) {
  const words = fold(query).split(/\s+/).filter(Boolean);
  if (!words.length) return [];
  const hits = all.filter((e) => words.every((w) => e.folded.includes(w)));
  const key = (e) => fold(e.path + e.name.replace(/\/$/, '')).replace(/\d+/g, pad);
  const cmp = (a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0);
  const starts = hits.filter((e) => e.folded.startsWith(words[0])).sort(cmp);
  const rest = hits.filter((e) => !e.folded.startsWith(words[0])).sort(cmp);
  return starts.concat(rest).map((e) => `${e.path}${e.name}`);
}

async function open(url, { width = 1200, height = 900, scripts = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  await page.setJavaScriptEnabled(scripts);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// Types the query into the search field and waits for the complete answer;
// shows every result. Gives the results as path + name, and their links.
async function search(page, query) {
  await page.focus('#kelo-search');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  if (query) await page.type('#kelo-search', query);
  return answer(page);
}
// The complete answer to what the field holds now.
async function answer(page) {
  await page.waitForFunction(() =>
    document.getElementById('kelo-search-results').getAttribute('aria-busy') === 'false');
  const results = await page.$$eval('#kelo-search-results li', (items) => items.map((li) => ({
    text: li.querySelector('.where').textContent + li.querySelector('.name').textContent,
    href: li.querySelector('.name').href, attribute: li.querySelector('.name').getAttribute('href'),
    where: li.querySelector('.where').href,
    size: li.querySelector('.size').textContent, date: li.querySelector('.when').textContent })));
  results.count = Number((await page.$eval('#kelo-search-status', (s) => s.textContent))
    .replace(/,/g, '').match(/^\d*/)[0]);
  return results;
}
// The first 200 results in order, and how many there are.
const sameAsBruteForce = (found, want, message) => {
  assert.deepEqual(found.map((r) => r.text), want.slice(0, 200), message);
  assert.equal(found.count || 0, want.length, message);
};

const queries = ['cafe', 'CAFÉ', 'holi 2024', 'holiday', 'img 0002', 'a', '1', '0001', '20',
  '</script>', 'quote"', '\\', '\u2028', 'line', 'feed', 'half', '\ufffd', '#hash?', '%25',
  'ärger', 'arger', 'b c', 'x<y&z', 'ünï', 'unicode', 'e', 'notes 7 md', 'txt file', 'no such name',
  'é txt', 'alert(1)', "'s", 'cafe txt', 'ca', 'IM', 'x y', '0', 'é', '.j', 'ho li'];

before(async () => {
  assert.ok(tabulet, 'TAVOLIN_TABULET names the program');
  await serve();
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

test('the search finds what a brute force over the listing finds, in every layout', async () => {
  for (const mode of ['0', '1', '2', '3']) {
    const fixture = run(`m${mode}`, '--search', '--modern', '--mode', mode);
    const all = entries(fixture.listing, mode !== '1');
    const alerts = [];
    for (const url of [pathToFileURL(fixture.main).href, httpUrl(`m${mode}`, 'index.html')]) {
      const page = await open(url);
      page.on('dialog', async (dialog) => { alerts.push(dialog.message()); await dialog.dismiss(); });
      for (const query of queries) {
        sameAsBruteForce(await search(page, query), expected(all, query), `${url} "${query}"`);
      }
      await page.close();
    }
    assert.deepEqual(alerts, [], 'no name ran as code');
  }
});

test('random queries over a random tree find what the brute force finds', async () => {
  const fixture = run('random', '--search', '--random', '3000', '--seed', '7');
  const page0 = await open(pathToFileURL(fixture.main).href);
  const first = await search(page0, 'dat');
  await page0.click('.search-more');
  await page0.waitForFunction(() => document.querySelectorAll('#kelo-search-results li').length === 400);
  assert.equal(first.count, 3000);
  await page0.close();
  const all = entries(fixture.listing);
  const page = await open(pathToFileURL(fixture.main).href);
  let seed = 11;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let i = 0; i < 40; ++i) {
    const entry = all[random(all.length)];
    const start = random(Math.max(1, entry.name.length - 1));
    let query = entry.name.substr(start, 1 + random(5));
    if (i % 4 === 0) query += ' ' + all[random(all.length)].name.substr(0, 2);
    if (i % 7 === 0) query = query.toUpperCase();
    sameAsBruteForce(await search(page, query), expected(all, query), `"${query}"`);
  }
  await page.close();
});

// A keystroke answers from what the queries before it found: a query pasted,
// shrunk letter by letter from its end, grown again and further, then shrunk
// from its start must find at every step what the brute force finds. The
// random tree's names repeat a few syllables, so the pieces of a word often
// stand in names that do not hold it. The results shown before the answer is
// complete must be its first ones, in order: every list the page shows is
// recorded. The first Backspace after a paste comes at once or after a pause
// in turn, while the shorter query is still being made ready or once it is.
test('a query shrunk and grown letter by letter finds what the brute force finds', async () => {
  const fixture = run('steps', '--search', '--random', '3000', '--seed', '3');
  const all = entries(fixture.listing);
  const watched = async () => {
    const fresh = await open(pathToFileURL(fixture.main).href);
    await fresh.evaluate(() => {
      const list = document.getElementById('kelo-search-results');
      window.shownLists = [];
      new MutationObserver(() => window.shownLists.push([...list.querySelectorAll('li')].map((li) =>
        li.querySelector('.where').textContent + li.querySelector('.name').textContent)))
        .observe(list, { childList: true });
    });
    return fresh;
  };
  let page = await watched();
  const value = () => page.$eval('#kelo-search', (b) => b.value);
  const step = async (what) => {
    const found = await answer(page);
    const query = await value();
    const want = expected(all, query);
    sameAsBruteForce(found, want, `${what} "${query}"`);
    for (const shown of await page.evaluate(() => window.shownLists.splice(0))) {
      assert.deepEqual(shown, want.slice(0, shown.length), `${what} "${query}", shown before complete`);
    }
  };
  const queries = ['ababc', 'baba', 'rbaba 1', 'c12ab', 'abab ab', 'rab12', 'ba ab', 'zzab12', '12 ba'];
  for (const [i, query] of queries.entries()) {
    await page.evaluate((q) => {
      const box = document.getElementById('kelo-search');
      box.value = q;
      box.dispatchEvent(new Event('input'));
    }, query);
    await step('pasted');
    if (i % 2) await new Promise((r) => setTimeout(r, 300));
    for (let n = query.length - 1; n >= 1; --n) {
      await page.keyboard.press('Backspace');
      await step('shrunk');
    }
    for (const letter of query.slice(1) + 'ab') {
      await page.keyboard.type(letter);
      await step('grown');
    }
    await page.keyboard.press('Home');
    for (let n = 0; n < 3; ++n) {
      await page.keyboard.press('Delete');
      await step('shrunk from the start');
    }
    await page.keyboard.press('End');
  }
  await page.close();
  // A word more after a word whose names are all in memory, on a fresh page
  // where the lists of the words more are mostly not fetched yet.
  page = await watched();
  await page.focus('#kelo-search');
  await page.keyboard.type('abab');
  await step('typed');
  for (const word of [' 1', ' 2', ' 3', ' b']) {
    await page.keyboard.type(word);
    await step('a word more');
    for (let n = 0; n < word.length; ++n) await page.keyboard.press('Backspace');
    await step('back');
  }
  await page.close();
});

// The index of a run on one processor and of a run on two over the same
// tree: the same files with the same bytes.
test('the index has the same bytes with any number of threads', async () => {
  const index = (site) => Object.fromEntries(readdirSync(site).filter((f) => f.includes('.search'))
    .map((f) => [f, readFileSync(join(site, f), 'latin1')]));
  const one = run('threads', '--search', '--random', '2500', '--seed', '5', '--mode', '2', '--threads', '1');
  const first = index(one.site);
  assert.ok(Object.keys(first).length > 3);
  // Without the head the index is made anew, not kept.
  rmSync(join(one.site, 'index.search.js'));
  const two = run('threads', '--search', '--random', '2500', '--seed', '5', '--mode', '2', '--threads', '2');
  assert.deepEqual(index(two.site), first);
});

// Percent-decoding to bytes: names that are not UTF-8 keep their bytes.
function decodeToBytes(path) {
  const bytes = [];
  const raw = Buffer.from(path, 'utf8');
  for (let i = 0; i < raw.length; ++i) {
    if (raw[i] === 0x25 && i + 2 < raw.length) {
      bytes.push(parseInt(raw.subarray(i + 1, i + 3).toString(), 16));
      i += 2;
    } else {
      bytes.push(raw[i]);
    }
  }
  return Buffer.from(bytes);
}

test('every result links to its file and to its folder, as the pages link them', async () => {
  for (const mode of ['0', '3']) {
    const fixture = run(`links${mode}`, '--search', '--mode', mode);
    const page = await open(pathToFileURL(fixture.main).href);
    const pageLinks = new Set();
    const pages = readdirSync(fixture.site, { recursive: true }).filter((f) => f.endsWith('.html'));
    for (const file of pages) {
      const html = readFileSync(join(fixture.site, file), 'utf8');
      for (const m of html.matchAll(/<td class="file"><a href="([^"]*)"/g)) {
        pageLinks.add(m[1].replace(/&amp;/g, '&'));
      }
    }
    const siteUrl = pathToFileURL(fixture.site).href + '/';
    for (const query of ['txt', 'jpg', 'JPG', 'bin', 'md', 'pdf', 'jpeg']) {
      for (const result of await search(page, query)) {
        if (!result.href.startsWith(siteUrl)) continue;
        const relative = result.href.slice(siteUrl.length);
        if (result.text.endsWith('/')) {
          assert.ok(existsSync(decodeToBytes(join(fixture.site, relative.split('#')[0]))), result.href);
          continue;
        }
        assert.ok(pageLinks.has(result.attribute), `the pages link ${result.attribute}`);
        assert.ok(existsSync(Buffer.concat([Buffer.from(fixture.src + '/'), decodeToBytes(relative)])),
                  `${relative} reaches its file`);
        const folderPage = decodeURIComponent(result.where.slice(siteUrl.length)).split('#')[0];
        assert.ok(existsSync(join(fixture.site, folderPage)), result.where);
      }
    }
    await page.close();
  }
});

test('results show sizes and dates as the page does, and the keyboard works', async () => {
  const fixture = run('keys', '--search', '--filter', '--modern');
  const page = await open(pathToFileURL(fixture.main).href);
  const [cafe] = await search(page, 'café.txt');
  assert.deepEqual([cafe.size, cafe.date], await page.$$eval('tr[data-s]', (rows) => {
    const row = rows.find((r) => r.querySelector('td.file')?.textContent === 'Café.txt');
    return [row.querySelector('td.size').textContent, row.querySelector('td.date').textContent];
  }));
  assert.equal(await page.$eval('#kelo-search', (b) => b.getAttribute('aria-controls')),
               'kelo-search-results');
  assert.equal(await page.$eval('#kelo-search-status', (s) => s.getAttribute('aria-live')), 'polite');
  assert.equal(await page.$eval('label[for=kelo-search]', (l) => l.textContent), 'Search all folders');
  await search(page, 'file');
  await page.focus('#kelo-search');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'file 10.txt');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'kelo-search');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.$eval('#kelo-search', (b) => [b.value, document.activeElement === b]), ['', true]);
  assert.equal(await page.$$eval('#kelo-search-results li', (l) => l.length), 0);
  await search(page, 'café.txt');
  await page.focus('#kelo-search');
  const [request] = await Promise.all([page.waitForRequest(() => true),
                                       page.keyboard.press('Enter')]);
  assert.ok(decodeURIComponent(request.url()).endsWith('/Café.txt'), request.url());
  await page.close();
});

test('nothing of the index loads before the field has the focus; scripts off, no field', async () => {
  const fixture = run('lazy', '--search');
  const page = await browser.newPage();
  const loaded = [];
  page.on('request', (r) => loaded.push(r.url()));
  await page.goto(pathToFileURL(fixture.main).href, { waitUntil: 'load' });
  // The field's own script, shared by every page, and none of the index.
  assert.deepEqual(loaded.filter((u) => u.includes('.search')).map((u) => u.split('/').pop()),
                   ['index.search-ui.js']);
  await page.focus('#kelo-search');
  await page.waitForFunction(() => window.tavolinSearch && document.querySelector('script') !== null);
  await page.close();
  const off = await open(pathToFileURL(fixture.main).href, { scripts: false });
  assert.equal(await off.$('#kelo-search'), null);
  await off.close();
});
