// axe-core over the pages of the opt-in forms in headless Chromium: every
// page variant below, in light and dark, on a phone and on a desktop, has no
// serious or critical finding, and the page's landmarks are in place.
// Another page form joins by adding a variant: the fixture's switches and the
// pages to check. Run by ctest with TAVOLIN_TABULET naming the program.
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
const axePath = join(here, 'node_modules', 'axe-core', 'axe.min.js');
const work = mkdtempSync(join(tmpdir(), 'tavolin-axe-'));
let browser;

// `pages` names the pages to check from the files of the site folder.
const everyFolderPage = (files) => files.filter((f) => /^index-\d+\.html$/.test(f));
const VARIANTS = [
  { name: 'layout 0', flags: ['--mode', '0', '--modern', '--filter', '--json'],
    pages: () => ['index.html'] },
  // A project's own colours, too faint on its background and stripes.
  { name: 'layout 0, faint colours',
    flags: ['--mode', '0', '--modern', '--filter', '--css', 'FSCOLOR=#888',
            '--css', 'TEXTCOLOR=#8a8a8a', '--css', 'LINKCOLOR=#5B9BD5', '--css', 'H1COLOR=#7FB3E0',
            '--css', 'FLCOLOR=#70A0C8', '--css', 'BACKCOLOR=#FAFAF0', '--css', 'GRIDNTH=#EEF1F4'],
    pages: () => ['index.html'] },
  { name: 'layout 2', flags: ['--mode', '2', '--modern', '--filter', '--json'],
    pages: (files) => ['index.html', ...everyFolderPage(files)] },
  // The search field with its results, status line and button shown.
  { name: 'layout 2, search', flags: ['--mode', '2', '--modern', '--filter', '--search'],
    pages: (files) => ['index.html', everyFolderPage(files)[0]], query: 'e' },
];
const VIEWS = [
  { width: 390, height: 844, mobile: true, dark: false },
  { width: 390, height: 844, mobile: true, dark: true },
  { width: 1280, height: 800, mobile: false, dark: false },
  { width: 1280, height: 800, mobile: false, dark: true },
];
// Moderate by axe's measure, and still required: a main landmark holding the
// listing, and no content outside a landmark.
const ALWAYS_FAIL = new Set(['landmark-one-main', 'region']);

before(async () => {
  assert.ok(tabulet, 'TAVOLIN_TABULET names the program');
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

async function findings(url, view, query) {
  const page = await browser.newPage();
  try {
    await page.setViewport({ width: view.width, height: view.height, isMobile: view.mobile,
                             hasTouch: view.mobile });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme',
                                       value: view.dark ? 'dark' : 'light' }]);
    await page.goto(url, { waitUntil: 'load' });
    if (query) {
      await page.type('#kelo-search', query);
      await page.waitForFunction(() => document.querySelector('#kelo-search-results li') &&
        document.getElementById('kelo-search-results').getAttribute('aria-busy') === 'false');
    }
    await page.addScriptTag({ path: axePath });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical' || ALWAYS_FAIL.has(v.id))
      .map((v) => `${v.id} (${v.impact}): ` +
                  v.nodes.slice(0, 3).map((n) => n.target.join(' ') + ' ' + n.failureSummary)
                    .join(' | '));
  } finally {
    await page.close();
  }
}

for (const variant of VARIANTS) {
  test(`axe finds nothing serious: ${variant.name}`, async () => {
    const folder = join(work, variant.name.replace(/\W+/g, '-'));
    const main = execFileSync('python3', [join(here, 'fixture.py'), tabulet, folder,
                                          ...variant.flags]).toString().trim();
    const pages = variant.pages(readdirSync(dirname(main)));
    assert.ok(pages.length > 0);
    const failures = [];
    for (const file of pages) {
      for (const view of VIEWS) {
        const url = pathToFileURL(join(dirname(main), file)).href;
        for (const finding of await findings(url, view, variant.query)) {
          failures.push(`${file} ${view.width}px ${view.dark ? 'dark' : 'light'}: ${finding}`);
        }
      }
    }
    assert.deepEqual(failures, []);
  });
}
