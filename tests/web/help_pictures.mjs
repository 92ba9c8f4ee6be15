// Pictures of generated pages for the bundled help (res/help/LANG/): a page in
// each layout and the modern look in light and dark colours, from a small
// demonstration tree, in English and German. Kept small: 560x350 pixels.
// usage: node tests/web/help_pictures.mjs TABULET HELP_FOLDER
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [tabulet, helpFolder] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'tavolin-help-pictures-'));
const when = new Date('2025-06-14T18:30:00Z');
const files = {
  'Photos/2024 Summer/beach.jpg': 2480311, 'Photos/2024 Summer/harbour at night.jpg': 3120554,
  'Photos/2024 Summer/old town.jpg': 1893004, 'Photos/cover.png': 402112,
  'Music/concert live.flac': 48211034, 'Music/rehearsal.mp3': 7340032,
  'Documents/budget 2025.ods': 18944, 'Documents/letter to Anna.odt': 22528, 'readme.txt': 1210,
};
const src = join(work, 'Archive');
for (const [name, size] of Object.entries(files)) {
  const path = join(src, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, '');
  truncateSync(path, size);
  utimesSync(path, when, when);
}
for (const folder of ['Photos/2024 Summer', 'Photos', 'Music', 'Documents', '.']) {
  utimesSync(join(src, folder), when, when);
}

// Writes the pages of one project and returns the output folder.
function generate(lang, mode, modern) {
  const out = join(work, `${lang}-${mode}-${modern ? 'modern' : 'classic'}`);
  const home = join(out, 'home');
  const data = join(home, 'Documents', 'Vornat Tavolin');
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'config.ini'),
                `[CONFIG]\nLANGFILE=${lang === 'de' ? 'deutsch' : 'english'}.lang\n`);
  const project = ['[OUTPUT]', 'TITLE=index', 'EXT=.html', `FOLDER=${out}/site/`,
                   '[SOURCE]', `FOLDER=${src}/`, '[TABLE]', `MODE=${mode}`, 'WSIZE=23%',
                   'WFILE=54%', 'WDATE=23%', 'COLORDER=FSDC', `FILTER=${modern ? 'Y' : 'N'}`,
                   '[LINK]', 'UP=Y', '[MISC]', 'SIZEUNIT=A', `DATEFORMAT=${lang === 'de' ? 4 : 3}`,
                   'CREATEDATE=N', '[CSS]',
                   `MODERN=${modern ? 'Y' : 'N'}`].join('\r\n') + '\r\n';
  mkdirSync(join(out, 'site'), { recursive: true });
  writeFileSync(join(out, 'p.kelo'),
                Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(project, 'utf16le')]));
  execFileSync(tabulet, ['--run', join(out, 'p.kelo')],
               { env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: out, TZ: 'UTC' } });
  return join(out, 'site');
}

// The pages the pictures show; folder 5 is "Photos/2024 Summer".
const shots = [
  { file: 'layout-0.png', mode: 0, page: 'index.html' },
  { file: 'layout-1.png', mode: 1, page: 'index.html' },
  { file: 'layout-2.png', mode: 2, page: 'index.html' },
  { file: 'layout-3.png', mode: 3, page: 'index--/0/index-5.html' },
  { file: 'modern.png', mode: 2, page: 'index-5.html', modern: true },
  { file: 'modern-dark.png', mode: 2, page: 'index-5.html', modern: true, dark: true },
];
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--hide-scrollbars'],
});
try {
  for (const lang of ['en', 'de']) {
    for (const shot of shots) {
      const site = generate(lang, shot.mode, !!shot.modern);
      const page = await browser.newPage();
      await page.setViewport({ width: 560, height: 350, deviceScaleFactor: 1 });
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme',
                                         value: shot.dark ? 'dark' : 'light' }]);
      await page.goto(pathToFileURL(join(site, shot.page)).href, { waitUntil: 'load' });
      const path = join(helpFolder, lang, shot.file);
      await page.screenshot({ path });
      await page.close();
      console.log(path);
    }
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
