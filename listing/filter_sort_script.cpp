/*
 * Supplies what a listing page needs to be filtered and sorted in the browser: style rules, a
 * script, and the two row attributes the script reads. The pieces meet only through names in the
 * markup: data-s and data-t on the rows, the kelo class of the root, the file and fold cells and
 * the col- classes of the headings. Renaming one of them on one side alone breaks the page without
 * a compiler error. On loading, the script works out each entry's keys once and keeps them on its
 * row, so typing and sorting never parse the cells again.
 */
#include "listing/filter_sort_script.h"

#include "project/project.h"

namespace tavolin {
namespace {

// The script creates the elements these rules style: the filter box, and a button inside each
// sortable heading, stripped here to look like plain heading text. The arrows hang on aria-sort,
// which the script moves to the clicked heading, so the sort state is kept in one place.
constexpr std::string_view kStyle = R"(
.kelo .filter
{
	display: block;
	width: 100%;
	max-width: 24em;
	margin: 1em 0 0 0;
	padding: 0.35em 0.5em;
	font: inherit;
	color: inherit;
	background-color: transparent;
	border: 1px solid #767676;
	border-radius: 0.25em;
}
.kelo .sort
{
	font: inherit;
	color: inherit;
	background: none;
	border: 0;
	padding: 0;
	cursor: pointer;
	text-align: inherit;
}
.kelo [aria-sort=ascending] .sort::after
{
	content: " \2191";
}
.kelo [aria-sort=descending] .sort::after
{
	content: " \2193";
}
)";

// Rows that carry sort keys (data-s) are entries; the others (up and top)
// stay first. Folders stay before files in every order. Names sort in natural
// order, as the listing does: without case or accents, runs of digits by
// value. The filter ignores case and accents. With the modern look a table
// body comes in groups of rows; a group whose rows are all filtered out is
// hidden, and sorting keeps each group's number of rows.
constexpr std::string_view kScript = R"(<script>
(function () {
'use strict';
var root = document.querySelector('.kelo');
if (!root || !''.normalize || !root.replaceChildren) return;
var tables = [].slice.call(root.querySelectorAll('table'));
function fold(text) {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}
function pad(digits) {
  digits = digits.replace(/^0+(?=\d)/, '');
  return String.fromCharCode(65 + digits.length) + digits;
}
var entries = [];
tables.forEach(function (table) {
  [].forEach.call(table.tBodies, function (body) {
    [].forEach.call(body.rows, function (row) {
      if (!row.hasAttribute('data-s')) return;
      var cell = row.querySelector('td.file, td.fold');
      var name = fold(cell ? cell.textContent : '');
      entries.push(row);
      row.tavolinName = name;
      row.tavolinOrder = name.replace(/\d+/g, pad);
      row.tavolinFolder = cell && cell.className === 'fold' ? 0 : 1;
      row.tavolinSize = Number(row.getAttribute('data-s'));
      row.tavolinDate = Number(row.getAttribute('data-t'));
    });
  });
});
function showGroups() {
  tables.forEach(function (table) {
    if (table.tBodies.length < 2) return;
    [].forEach.call(table.tBodies, function (body) {
      var shown = false;
      for (var i = 0; i < body.rows.length && !shown; ++i) shown = !body.rows[i].hidden;
      if (body.hidden === shown) body.hidden = !shown;
    });
  });
}
var box = document.createElement('input');
box.type = 'search';
box.className = 'filter';
box.placeholder = 'Filter';
box.setAttribute('aria-label', 'Filter');
box.addEventListener('input', function () {
  var query = fold(box.value);
  entries.forEach(function (row) {
    var hide = query !== '' && row.tavolinName.indexOf(query) < 0;
    if (row.hidden !== hide) row.hidden = hide;
  });
  showGroups();
});
if (tables.length) root.insertBefore(box, tables[0]);
function sortBy(table, cell, kind) {
  var ascending = cell.getAttribute('aria-sort') !== 'ascending';
  [].forEach.call(table.tHead.rows[0].cells, function (c) { c.removeAttribute('aria-sort'); });
  cell.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
  var bodies = [].slice.call(table.tBodies);
  var counts = bodies.map(function (body) { return body.rows.length; });
  var fixed = [], items = [];
  bodies.forEach(function (body) {
    [].forEach.call(body.rows, function (row) {
      if (row.tavolinOrder === undefined) { fixed.push(row); return; }
      var key = kind === 'name' ? row.tavolinOrder
        : kind === 'size' ? row.tavolinSize : row.tavolinDate;
      items.push({row: row, key: key, index: items.length});
    });
  });
  var sign = ascending ? 1 : -1;
  items.sort(function (a, b) {
    var folders = a.row.tavolinFolder - b.row.tavolinFolder;
    if (folders) return folders;
    return ((a.key > b.key) - (a.key < b.key)) * sign || a.index - b.index;
  });
  var rows = fixed.concat(items.map(function (item) { return item.row; }));
  // One replacement per group: far cheaper than moving row by row. A body
  // not split into groups may hold more rows than a call takes arguments.
  var next = 0;
  bodies.forEach(function (body, i) {
    var part = rows.slice(next, next += counts[i]);
    if (part.length <= 10000) {
      body.replaceChildren.apply(body, part);
      return;
    }
    var group = document.createDocumentFragment();
    part.forEach(function (row) { group.appendChild(row); });
    body.replaceChildren(group);
  });
  showGroups();
}
var kinds = {'col-file': 'name', 'col-size': 'size', 'col-date': 'date'};
tables.forEach(function (table) {
  if (!table.tHead || !table.tHead.rows.length) return;
  [].forEach.call(table.tHead.rows[0].cells, function (cell) {
    var kind = kinds[cell.className];
    if (!kind) return;
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'sort';
    while (cell.firstChild) button.appendChild(cell.firstChild);
    cell.appendChild(button);
    button.addEventListener('click', function () { sortBy(table, cell, kind); });
  });
});
})();
</script>
)";

}  // namespace

// Only the exact value Y switches it on; an empty or lower-case value counts as off.
bool FilterSortOn(const CProject& project) { return project.TABLE_FILTER == "Y"; }

std::string FilterSortStyleSheet(const CProject& project) {
  return FilterSortOn(project) ? std::string(kStyle) : std::string();
}

// Does not look at the project, so FilterSortOn has to be asked separately. The script runs where
// it stands and collects the tables present by then, so it belongs after them. For natural order
// it puts a letter for the digit count before each number: 9 becomes B9 and 10 becomes C10, so
// file9 sorts before file10, and 007 becomes B7. Equal keys keep their current order in both
// directions.
std::string_view FilterSortScript() { return kScript; }

// Call it while the row's start tag is still open, hence the leading space. data-s also marks the
// row as an entry: a row without it is neither filtered nor sorted.
void AppendSortKeys(std::string& out, uint64_t size, int64_t modified) {
  out += " data-s=\"";
  out += std::to_string(size);
  out += "\" data-t=\"";
  // Written as a plain number, minus sign included, because the script reads it back with Number;
  // the order is then independent of the date format shown.
  out += std::to_string(modified);
  out += '"';
}

}  // namespace tavolin
