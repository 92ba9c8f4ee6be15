// Pictures of the fixture's pages with the modern look and the filter and
// sort script: desktop, phone, dark and a folder page with a long name on a
// phone, for docs/manual/page-forms.md.
// usage: node tests/web/screenshots.mjs TABULET OUTPUT_FOLDER
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [tabulet, out] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'tavolin-shots-'));
const main = execFileSync('python3', [join(here, 'fixture.py'), tabulet, work, '--modern',
                                      '--filter', '--mode', '2']).toString().trim();
const shots = [
  { file: 'page-desktop.png', page: 'index.html', width: 1100, height: 640 },
  { file: 'page-phone.png', page: 'index.html', width: 390, height: 760, mobile: true },
  { file: 'page-dark.png', page: 'index-5.html', width: 1100, height: 420, dark: true },
  { file: 'page-phone-folder.png', page: 'index-6.html', width: 390, height: 760, mobile: true },
];
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  for (const shot of shots) {
    const page = await browser.newPage();
    await page.setViewport({ width: shot.width, height: shot.height, isMobile: !!shot.mobile,
                             hasTouch: !!shot.mobile, deviceScaleFactor: shot.mobile ? 2 : 1 });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme',
                                       value: shot.dark ? 'dark' : 'light' }]);
    await page.goto(pathToFileURL(join(dirname(main), shot.page)).href, { waitUntil: 'load' });
    await page.screenshot({ path: join(out, shot.file) });
    await page.close();
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
