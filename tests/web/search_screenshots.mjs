// Pictures of the search over the whole listing, for docs/manual/search.md:
// desktop, phone, dark and German, each with a query typed and its results
// shown.
// usage: node tests/web/search_screenshots.mjs TABULET OUTPUT_FOLDER
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [tabulet, out] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'tavolin-search-shots-'));
const site = (name, ...flags) => dirname(execFileSync('python3', [join(here, 'fixture.py'), tabulet,
  join(work, name), '--modern', '--filter', '--search', '--mode', '2', ...flags]).toString().trim());
const english = site('en');
const german = site('de', '--german');
const shots = [
  { file: 'search-desktop.png', site: english, query: 'b c', width: 1100, height: 560 },
  { file: 'search-phone.png', site: english, query: 'holi 2024', width: 390, height: 760, mobile: true },
  { file: 'search-dark.png', site: english, query: 'cafe', width: 1100, height: 460, dark: true },
  { file: 'search-german.png', site: german, query: 'txt', width: 1100, height: 700 },
];
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'],
});
try {
  for (const shot of shots) {
    const page = await browser.newPage();
    await page.setViewport({ width: shot.width, height: shot.height, isMobile: !!shot.mobile,
                             hasTouch: !!shot.mobile, deviceScaleFactor: shot.mobile ? 2 : 1 });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme',
                                       value: shot.dark ? 'dark' : 'light' }]);
    await page.goto(pathToFileURL(join(shot.site, 'index-2.html')).href, { waitUntil: 'load' });
    await page.focus('#kelo-search');
    await page.keyboard.type(shot.query);
    await page.waitForFunction(() =>
      document.getElementById('kelo-search-results').getAttribute('aria-busy') === 'false');
    await page.keyboard.press('ArrowDown');
    await page.screenshot({ path: join(out, shot.file) });
    await page.close();
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
