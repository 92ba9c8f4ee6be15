// The pages in a real browser: headless Chromium (Debian's) driven by
// puppeteer-core. Run by ctest with TAVOLIN_TABULET naming the program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const tabulet = process.env.TAVOLIN_TABULET;
const work = mkdtempSync(join(tmpdir(), 'tavolin-browser-'));
let browser;

// The fixture's pages with the given switches; the main page's address.
function pages(name, ...flags) {
  const main = execFileSync('python3', [join(here, 'fixture.py'), tabulet, join(work, name),
                                        ...flags]).toString().trim();
  return pathToFileURL(main).href;
}

async function open(url, { width = 1200, height = 900, mobile = false, dark = false,
                           scripts = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, isMobile: mobile, hasTouch: mobile,
                           deviceScaleFactor: mobile ? 3 : 1 });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: dark ? 'dark' : 'light' }]);
  await page.setJavaScriptEnabled(scripts);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// Names of the entry rows a person sees in the first table, in order.
const visibleNames = (page, all = false) => page.evaluate((all) => {
  const tables = all ? [...document.querySelectorAll('.kelo table')]
                     : [document.querySelector('.kelo table')];
  return tables.flatMap((t) => [...t.querySelectorAll('tr[data-s]')])
    .filter((row) => row.checkVisibility())
    .map((row) => row.querySelector('td.file, td.fold').textContent);
}, all);

// Resolves after the next frame: typing is filtered just before a frame.
const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));

// The entry rows of the table with the most rows, in page order.
const biggestTableRows = (page) => page.evaluate(() => {
  const table = [...document.querySelectorAll('.kelo table')]
    .reduce((a, b) => (a.rows.length > b.rows.length ? a : b));
  return [...table.querySelectorAll('tr[data-s]')].map((row) => ({
    name: row.querySelector('td.file, td.fold').textContent, size: Number(row.dataset.s),
    shown: row.checkVisibility() }));
});

before(async () => {
  assert.ok(tabulet, 'TAVOLIN_TABULET names the program');
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'],
  });
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

test('on a phone, sizes and dates are shown whole and names wrap', async () => {
  const url = pages('phone', '--modern');
  const page = await open(url, { width: 390, height: 844, mobile: true });
  const cells = await page.evaluate(() => [...document.querySelectorAll(
    '.kelo td.size, .kelo td.fols, .kelo td.date')].map((cell) => {
    const box = cell.getBoundingClientRect();
    return { text: cell.textContent, cut: cell.scrollWidth > cell.clientWidth,
             right: box.right, lines: Math.round(box.height / parseFloat(getComputedStyle(cell).lineHeight)) };
  }));
  const width = await page.evaluate(() => window.innerWidth);
  const fontSize = await page.evaluate(() => parseFloat(getComputedStyle(document.querySelector('.kelo')).fontSize));
  assert.equal(width, 390, 'the page is laid out for the phone, not 980 px wide');
  assert.ok(fontSize >= 12, `text is readable (${fontSize}px)`);
  assert.ok(cells.length > 20);
  for (const cell of cells) {
    assert.ok(!cell.cut && cell.right <= width, `cut or off screen: ${JSON.stringify(cell)}`);
  }
  const longName = await page.evaluate(() => {
    const cell = [...document.querySelectorAll('.kelo td.file')].find((c) => c.textContent.startsWith('a long name'));
    return { cut: cell.scrollWidth > cell.clientWidth, title: cell.title };
  });
  assert.equal(longName.cut, false, 'a long name wraps instead of being cut');
  assert.ok(longName.title.startsWith('a long name that goes on'));
  await page.close();
});

test('on a phone no page scrolls sideways, however long a folder name', async () => {
  for (const mode of ['0', '2']) {
    const main = pages(`wide-${mode}`, '--modern', '--filter', '--mode', mode);
    const folder = dirname(fileURLToPath(main));
    const files = readdirSync(folder).filter((f) => f.endsWith('.html'));
    let withLongName = 0;
    for (const file of files) {
      const page = await open(pathToFileURL(join(folder, file)).href,
                              { width: 390, height: 844, mobile: true });
      const widths = await page.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        long: document.body.textContent.includes('averylongfoldername'),
      }));
      assert.ok(widths.page <= 390, `${mode}/${file} is ${widths.page}px wide`);
      if (widths.long) ++withLongName;
      await page.close();
    }
    assert.ok(withLongName >= (mode === '0' ? 1 : 2), `the long name is on the pages (${mode})`);
  }
});

test('the filter narrows to the right rows as one types', async () => {
  const page = await open(pages('filter', '--filter', '--modern'));
  const cases = [
    ['file 1', ['file 10.txt']],
    ['10', ['file 10.txt']],
    ['FILE 9', ['file 9.txt']],
    ['b c', ['b c.jpg', 'b c.jpg']],
    ['café', ['cafe menu.pdf', 'Café.txt']],
    ['x<y', ['x<y&z.txt']],
    ['ünï', ['Ünïcode/']],
    ['no such name', []],
  ];
  const clear = async () => {
    await page.focus('input.filter');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.press('Backspace');
  };
  for (const [query, expected] of cases) {
    await clear();
    await page.type('input.filter', query);
    await nextFrame(page);
    assert.deepEqual(await visibleNames(page, true), expected, query);
  }
  await clear();
  await nextFrame(page);
  assert.equal((await visibleNames(page)).length, 10, 'an empty filter shows every row');
  assert.equal(await page.$eval('input.filter', (box) => box.placeholder), 'Filter');
  await page.close();
});

test('a big table sorts every group of rows and keeps the filter', async () => {
  const page = await open(pages('big', '--filter', '--modern', '--rows', '3000'));
  await page.type('input.filter', 'row 29');
  await nextFrame(page);
  const busy = await page.evaluate(() => {
    const table = [...document.querySelectorAll('.kelo table')]
      .reduce((a, b) => (a.rows.length > b.rows.length ? a : b));
    table.querySelector('th.col-size button').click();
    return table.getAttribute('aria-busy');
  });
  assert.equal(busy, 'true', 'groups off screen get their rows after the click');
  await page.waitForFunction(() => !document.querySelector('.kelo table[aria-busy]'));
  const rows = await biggestTableRows(page);
  assert.equal(rows.length, 3000, 'no row lost or doubled');
  assert.equal(new Set(rows.map((row) => row.name)).size, 3000);
  for (let i = 1; i < rows.length; ++i) {
    assert.ok(rows[i - 1].size <= rows[i].size, `${rows[i - 1].name} before ${rows[i].name}`);
  }
  const shown = rows.filter((row) => row.shown).map((row) => row.name);
  const expected = rows.map((row) => row.name).filter((name) => name.includes('row 29'));
  assert.deepEqual(shown, expected, 'row 29, 290-299, 2900-2999 in size order');
  assert.equal(shown.length, 111);
  // Groups filtered out as a whole come back with the right rows.
  for (const query of ['row 1', '', '99', 'row 2']) {
    await page.$eval('input.filter', (box, query) => {
      box.value = query;
      box.dispatchEvent(new Event('input'));
    }, query);
    await nextFrame(page);
    const now = await biggestTableRows(page);
    assert.deepEqual(now.filter((row) => row.shown).map((row) => row.name),
                     now.map((row) => row.name).filter((name) => name.includes(query)), query);
  }
  await page.close();
});

test('on a German page the filter box and the sort buttons speak German', async () => {
  const page = await open(pages('german', '--filter', '--german'));
  const texts = await page.evaluate(() => {
    const box = document.querySelector('input.filter');
    return { placeholder: box.placeholder, label: box.getAttribute('aria-label'),
             sort: [...document.querySelectorAll('.kelo button.sort')].map((b) => b.title) };
  });
  assert.equal(texts.placeholder, 'Filtern');
  assert.equal(texts.label, 'Namen filtern');
  assert.ok(texts.sort.length >= 3);
  assert.ok(texts.sort.every((title) => title === 'Nach dieser Spalte sortieren'), texts.sort);
  await page.close();
});

test('column headers sort by name, size and date, both ways', async () => {
  const page = await open(pages('sort', '--filter', '--modern'));
  const sortBy = (column) => page.click(`.kelo table th.col-${column} button`);
  const files = async () => (await visibleNames(page)).filter((n) => !n.endsWith('/'));
  await sortBy('size');
  const ascending = await files();
  assert.equal(ascending.at(-1), 'b c.jpg');
  assert.equal(ascending[0], 'bad\ufffd.bin');
  await sortBy('size');
  assert.equal((await files())[0], 'b c.jpg');
  await sortBy('date');
  assert.equal((await files())[0], 'cafe menu.pdf');
  await sortBy('date');
  assert.equal((await files())[0], 'Café.txt');
  await sortBy('file');
  const byName = await visibleNames(page);
  assert.deepEqual(byName.slice(0, 2), ['Photos/', 'Ünïcode/'], 'folders stay first');
  assert.ok(byName.indexOf('file 9.txt') < byName.indexOf('file 10.txt'), 'natural order');
  await sortBy('file');
  assert.equal((await files())[0], 'x<y&z.txt');
  assert.equal(await page.$eval('.kelo table th.col-file', (th) => th.getAttribute('aria-sort')),
               'descending');
  await page.close();
});

test('a page of sections sorts in one place the keyboard reaches once', async () => {
  const page = await open(pages('sections', '--filter', '--modern'));
  const stops = () => page.evaluate(() => {
    const buttons = [...document.querySelectorAll('.kelo button.sort')];
    return { all: buttons.length, reached: buttons.filter((b) => b.tabIndex >= 0).length,
             firstTable: buttons.filter((b) => b.tabIndex >= 0)
               .every((b) => b.closest('table') === document.querySelector('.kelo table')) };
  });
  const found = await stops();
  assert.ok(found.all > 6, 'buttons over several sections');
  assert.deepEqual([found.reached, found.firstTable], [3, true]);
  // Tab from the filter box reaches the first sort button; Enter sorts every section.
  await page.focus('input.filter');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('th').className), 'col-file');
  await page.keyboard.press('Enter');
  const sorted = await page.evaluate(() => [...document.querySelectorAll('.kelo th.col-file')]
    .map((th) => th.getAttribute('aria-sort')));
  assert.ok(sorted.length > 2 && sorted.every((s) => s === 'ascending'), String(sorted));
  await page.close();
});

test('with scripts off the page is the whole listing, without box and buttons', async () => {
  const page = await open(pages('noscript', '--filter', '--modern'), { scripts: false });
  assert.equal(await page.$('input.filter'), null);
  assert.equal(await page.$('button'), null);
  assert.equal((await visibleNames(page)).length, 10);
  await page.close();
});

test('dark mode changes the colours', async () => {
  const url = pages('dark', '--modern');
  const colours = async (dark) => {
    const page = await open(url, { dark });
    const result = await page.evaluate(() => ({
      background: getComputedStyle(document.body).backgroundColor,
      text: getComputedStyle(document.querySelector('.kelo')).color,
      link: getComputedStyle(document.querySelector('.kelo td.file a')).color,
    }));
    await page.close();
    return result;
  };
  const light = await colours(false);
  const dark = await colours(true);
  assert.equal(light.background, 'rgb(255, 255, 255)');
  assert.equal(dark.background, 'rgb(21, 24, 28)');
  assert.notEqual(dark.text, light.text);
  assert.notEqual(dark.link, light.link);
});
