// The function both scripts hold. They cannot share it: the filter's script
// stands whole in each page and the search's in a file of its own, which a
// page loads only when the search is on, so neither can lean on the other.
// The two copies must keep folding alike: a filter and a search on one page
// find the same names for the same query.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadFilterSort, loadSearch } from './page_script.mjs';

test('the search folds as the filter does', () => {
  const filterSort = loadFilterSort(['fold']);
  const search = loadSearch(['fold']);
  for (const value of ['ABC 12', 'Café', 'CAFÉ', 'Cafe\u0301', 'Ünïcode', 'Straße', 'ǅ',
                       'ΣΑΣ', 'İ', '\udcc3\udd28', '']) {
    assert.equal(search.fold(value), filterSort.fold(value), value);
  }
});
