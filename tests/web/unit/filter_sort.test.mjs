// The filter and sort script's own logic without a browser: how it folds
// names for the filter and in which order it sorts rows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadFilterSort } from './page_script.mjs';

const script = loadFilterSort(['fold', 'read', 'sorted']);

test('a query and the names are folded alike: lower case, without accents', () => {
  for (const [value, folded] of [
    ['ABC.txt', 'abc.txt'],
    ['Café', 'cafe'],
    ['ÄRGER 2024', 'arger 2024'],
    ['Ünïcode/é', 'unicode/e'],
    // Decomposed input folds as the composed form does.
    ['Cafe\u0301', 'cafe'],
    // Letters that are not a letter and a mark stay.
    ['Straße', 'straße'],
    ['Øre', 'øre'],
  ]) {
    assert.equal(script.fold(value), folded, value);
  }
});

// Rows of one table body as the page writes them: name cell "file" or "fold",
// sort keys in data-s and data-t; a row without keys (up) is not an entry.
function row(name, { folder = false, size = 0, time = 0, keys = true } = {}) {
  const attributes = keys ? { 'data-s': String(size), 'data-t': String(time) } : {};
  return {
    cells: [{ className: 'size', textContent: '' },
            { className: folder ? 'fold' : 'file', textContent: name }],
    hasAttribute: (attribute) => attribute in attributes,
    getAttribute: (attribute) => (attribute in attributes ? attributes[attribute] : null),
  };
}
function table(rows) {
  const group = { body: { rows }, fixed: [] };
  script.read(group);
  return { group, table: { groups: [group], orders: {}, all: null } };
}
const namesOf = (entries) => Array.from(entries, (entry) => entry.row.cells[1].textContent);

test('names sort in natural order, folders first, without case or accents', () => {
  const { table: t } = table([
    row('file 10.txt'), row('Photos', { folder: true }), row('file 9.txt'), row('a1b'),
    row('File 2.txt'), row('2019', { folder: true }), row('10 things', { folder: true }),
    row('Café 10'), row('cafe 9'), row('file 010.txt'), row('a2'),
  ]);
  assert.deepEqual(namesOf(script.sorted(t, 'name', true)), [
    '10 things', '2019', 'Photos',
    'a1b', 'a2', 'cafe 9', 'Café 10', 'File 2.txt', 'file 9.txt', 'file 10.txt', 'file 010.txt',
  ]);
  // Descending turns the order within folders and within files; folders stay
  // first, and names equal but for leading zeros keep the page's order.
  assert.deepEqual(namesOf(script.sorted(t, 'name', false)), [
    'Photos', '2019', '10 things',
    'file 10.txt', 'file 010.txt', 'file 9.txt', 'File 2.txt', 'Café 10', 'cafe 9', 'a2', 'a1b',
  ]);
});

test('sizes and dates sort by their keys as numbers', () => {
  const { table: t } = table([
    row('up', { keys: false }),
    row('b', { size: 900, time: 20 }), row('a', { size: 10000, time: 30 }),
    row('d', { folder: true, size: 50000, time: 5 }), row('c', { size: 900, time: 10 }),
  ]);
  assert.deepEqual(namesOf(script.sorted(t, 'size', true)), ['d', 'b', 'c', 'a']);
  assert.deepEqual(namesOf(script.sorted(t, 'date', false)), ['d', 'a', 'b', 'c']);
  assert.equal(t.groups[0].fixed.length, 1, 'the row without keys stays out of the order');
});
