// The search script's own logic without a browser: the lists and parts of the
// index as it decodes them, and names, addresses, sizes and dates as it shows
// them. The index's head is given as the index's loading would give it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSearch } from './page_script.mjs';

function load(head) {
  const script = loadSearch(['decodeInto', 'zeros', 'idsOf', 'count', 'folderHref', 'address',
                             'shown', 'sizeText', 'dateText', 'entryAt']);
  script.window.tavolinSearch.head({
    version: 2, title: 'index', ext: '.html', mode: 0, entries: 100, partEntries: 4, parts: 25,
    nameCase: 'O', linkCase: 'O', spaces: 'N', separators: 'P', sizeUnit: 'A', dates: '2', zone: '',
    ...head,
  });
  return script;
}

// A list's ids in order.
function decode(list, head) {
  const script = load(head);
  const bits = script.zeros();
  script.decodeInto(bits, list);
  const ids = Array.from(script.idsOf(bits));
  assert.equal(script.count(bits), ids.length);
  return ids;
}

// A list is blocks of 65,536 ids: the gap in blocks from the one before, then
// 0, the count and the differences, or 1 and a bitmap of six ids a
// character; numbers of five bits a character, 32 marking that more follow,
// in the digits A-Z a-z 0-9 - _.
test('lists decode as differences and as bitmaps, block after block', () => {
  for (const { what, list, entries, ids } of [
    { what: 'differences', list: 'AADABe', entries: 100, ids: [0, 2, 33] },
    // 100 = 4 + 3 * 32: "k" (32 | 4), then "D" (3).
    { what: 'a difference of two digits', list: 'AACAkD', entries: 200, ids: [0, 101] },
    // "F" sets ids 0 and 2, "g" (32) the sixth id of its six: 11.
    { what: 'a bitmap', list: 'ABFg', entries: 12, ids: [0, 2, 11] },
    // The first block as differences (127 = 31 + 3 * 32: "_" and "D"), then
    // the next block (gap 0) as a bitmap of the 4 ids left: "J" (9) sets its
    // first and fourth.
    { what: 'two blocks', list: 'AAB_D' + 'ABJ', entries: 65540, ids: [127, 65536, 65539] },
    // A gap of one block: the first list starts in the second block.
    { what: 'a skipped block', list: 'BABA', entries: 70000, ids: [65536] },
  ]) {
    assert.deepEqual(decode(list, { entries }), ids, what);
  }
});

// A part's entries: "folder size time shared[ id]|name", numbers in base 36,
// the time after the one before (or "-"), the name after as many characters
// of the one before as shared says; an id marks a folder.
test('parts decode names, sizes, times and folders', () => {
  const script = load({ partEntries: 4 });
  const folders = [['1', '/Photos/', 'Photos/'], ['2', '/Caf\u00e9/', 'Caf%C3%A9/']];
  script.window.tavolinSearch.part(1, folders, [
    '0 a 1 0|IMG_0001.JPG',
    '0 b - 7|2.JPG',
    '1 0 2 0 7|Trip \udcc3\udd28',
    '0 1 10 4|_0003.jpg',
  ]);
  const entries = [4, 5, 6, 7].map((id) => script.entryAt(id));
  assert.deepEqual(entries.map((e) => [e.raw, e.name, e.size, e.time, e.id, e.folder.path]), [
    ['IMG_0001.JPG', 'IMG_0001.JPG', 10, 1, 0, '/Photos/'],
    ['IMG_0002.JPG', 'IMG_0002.JPG', 11, null, 0, '/Photos/'],
    ['Trip \udcc3\udd28', 'Trip \ufffd', 0, 3, 7, '/Café/'],
    ['Trip_0003.jpg', 'Trip_0003.jpg', 1, 39, 0, '/Photos/'],
  ]);
  assert.deepEqual(entries.map((e) => e.folded),
                   ['img_0001.jpg', 'img_0002.jpg', 'trip \ufffd', 'trip_0003.jpg']);
  assert.equal(script.entryAt(3), undefined, 'a part not loaded has no entries');
});

test('a folder links to its page in each layout', () => {
  for (const { mode, id, href } of [
    { mode: 0, id: 1, href: '#F1F' },
    { mode: 0, id: 12, href: '#F12F' },
    { mode: 1, id: 12, href: 'index.html' },
    { mode: 2, id: 1, href: 'index.html' },
    { mode: 2, id: 12, href: 'index-12.html' },
    { mode: 3, id: 1, href: 'index.html' },
    { mode: 3, id: 12, href: 'index--/0/index-12.html' },
    { mode: 3, id: 2345, href: 'index--/2/index-2345.html' },
  ]) {
    assert.equal(load({ mode }).folderHref(id), href, `mode ${mode}, folder ${id}`);
  }
});

// Bytes that are not UTF-8 come as lone surrogates: U+DC00 + the byte that
// starts a bad sequence, U+DD00 + each byte that continues it.
test('names are shown and addressed as the pages show and link them', () => {
  const bad = 'bad\udcc3\udd28.txt';
  for (const { head, name, shown, address } of [
    { head: {}, name: 'a b#?%"<>\\.txt', shown: 'a b#?%"<>\\.txt',
      address: 'a b%23%3F%25%22%3C%3E%5C.txt' },
    { head: { spaces: 'Y' }, name: 'a b\x1b.txt', shown: 'a b\x1b.txt', address: 'a%20b%1B.txt' },
    { head: {}, name: bad, shown: 'bad\ufffd.txt', address: 'bad%C3%28.txt' },
    { head: { nameCase: 'U', linkCase: 'L' }, name: 'Äb Cd.TXT', shown: 'ÄB CD.TXT',
      address: 'Äb cd.txt' },
  ]) {
    const script = load(head);
    assert.equal(script.shown(name), shown, name);
    assert.equal(script.address(name), address, name);
  }
});

test('sizes are written in the project\'s unit and separators', () => {
  for (const { head, bytes, text } of [
    { head: { sizeUnit: 'B', separators: 'P' }, bytes: 1234567, text: '1.234.567 B' },
    { head: { sizeUnit: 'B', separators: 'C' }, bytes: 1234567, text: '1,234,567 B' },
    { head: { sizeUnit: 'B', separators: 'I' }, bytes: 1234567, text: '1 234 567 B' },
    { head: { sizeUnit: 'KB', separators: 'P' }, bytes: 2047, text: '1 KB' },
    { head: { sizeUnit: 'A', separators: 'P' }, bytes: 1023, text: '1.023 B' },
    { head: { sizeUnit: 'A', separators: 'P' }, bytes: 1024, text: '1 KB' },
    { head: { sizeUnit: 'A', separators: 'P' }, bytes: 1536, text: '1,50 KB' },
    { head: { sizeUnit: 'A', separators: 'C' }, bytes: 1536, text: '1.50 KB' },
    // Hundredths are cut, not rounded.
    { head: { sizeUnit: 'A', separators: 'C' }, bytes: 2 ** 20 - 1, text: '1,023.99 KB' },
    { head: { sizeUnit: 'A', separators: 'C' }, bytes: 5 * 2 ** 30 + 2 ** 26, text: '5.06 GB' },
    { head: { sizeUnit: 'A', separators: 'C' }, bytes: 3 * 2 ** 50, text: '3 PB' },
    { head: { sizeUnit: 'A', separators: 'C' }, bytes: 2 ** 62, text: '4,096 PB' },
    { head: {}, bytes: -1, text: '<DIR>' },
  ]) {
    assert.equal(load(head).sizeText(bytes), text, `${bytes} ${JSON.stringify(head)}`);
  }
});

test('dates are written in the project\'s format', () => {
  const time = 1686825005;  // 2023-06-15 10:30:05 UTC
  for (const { dates, zone = '', text } of [
    { dates: '1', text: '06/15/2023 10:30' },
    { dates: '2', text: '15.06.2023 10:30' },
    { dates: '3', text: '06/15/2023' },
    { dates: '4', text: '15.06.2023' },
    { dates: '5', text: '06/15/2023 10:30:05' },
    { dates: '6', text: '15.06.2023 10:30:05' },
    { dates: '8', zone: '+0', text: '15.06.2023 10:30 UTC+0' },
    { dates: '10', zone: '', text: '15.06.2023 10:30:05 UTC' },
  ]) {
    assert.equal(load({ dates, zone }).dateText(time), text, dates);
  }
  assert.equal(load({}).dateText(null), '', 'no time, no date');
});
