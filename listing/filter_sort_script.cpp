#include "listing/filter_sort_script.h"

#include "project/project.h"

namespace tavolin {
namespace {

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
// order, as the listing does; the filter ignores case and accents.
constexpr std::string_view kScript = R"(<script>
(function () {
'use strict';
var root = document.querySelector('.kelo');
if (!root || !window.Intl || !''.normalize) return;
var tables = [].slice.call(root.querySelectorAll('table'));
var natural = new Intl.Collator(document.documentElement.lang || undefined,
  {numeric: true, sensitivity: 'base'});
function fold(text) {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}
function nameOf(row) {
  var cell = row.querySelector('td.file, td.fold');
  return cell ? cell.textContent : '';
}
function entriesOf(body) {
  return [].filter.call(body.rows, function (row) { return row.hasAttribute('data-s'); });
}
var entries = null;
function allEntries() {
  if (entries) return entries;
  entries = [];
  tables.forEach(function (table) {
    [].forEach.call(table.tBodies, function (body) {
      entriesOf(body).forEach(function (row) {
        entries.push({row: row, key: fold(nameOf(row))});
      });
    });
  });
  return entries;
}
var box = document.createElement('input');
box.type = 'search';
box.className = 'filter';
box.placeholder = 'Filter';
box.setAttribute('aria-label', 'Filter');
box.addEventListener('input', function () {
  var query = fold(box.value);
  allEntries().forEach(function (entry) {
    var hide = query !== '' && entry.key.indexOf(query) < 0;
    if (entry.row.hidden !== hide) entry.row.hidden = hide;
  });
});
if (tables.length) root.insertBefore(box, tables[0]);
function sortBy(table, cell, kind) {
  var ascending = cell.getAttribute('aria-sort') !== 'ascending';
  [].forEach.call(table.tHead.rows[0].cells, function (c) { c.removeAttribute('aria-sort'); });
  cell.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
  var body = table.tBodies[0];
  if (!body) return;
  var fixed = [], items = [];
  [].forEach.call(body.rows, function (row, index) {
    if (!row.hasAttribute('data-s')) { fixed.push(row); return; }
    var key = kind === 'name' ? nameOf(row)
      : Number(row.getAttribute(kind === 'size' ? 'data-s' : 'data-t'));
    items.push({row: row, folder: row.querySelector('td.fold') ? 0 : 1, key: key, index: index});
  });
  var sign = ascending ? 1 : -1;
  items.sort(function (a, b) {
    if (a.folder !== b.folder) return a.folder - b.folder;
    var order = kind === 'name' ? natural.compare(a.key, b.key)
      : (a.key > b.key) - (a.key < b.key);
    return order * sign || a.index - b.index;
  });
  var rows = document.createDocumentFragment();
  fixed.forEach(function (row) { rows.appendChild(row); });
  items.forEach(function (item) { rows.appendChild(item.row); });
  body.appendChild(rows);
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

bool FilterSortOn(const CProject& project) { return project.TABLE_FILTER == "Y"; }

std::string FilterSortStyleSheet(const CProject& project) {
  return FilterSortOn(project) ? std::string(kStyle) : std::string();
}

std::string_view FilterSortScript() { return kScript; }

void AppendSortKeys(std::string& out, uint64_t size, int64_t modified) {
  out += " data-s=\"";
  out += std::to_string(size);
  out += "\" data-t=\"";
  out += std::to_string(modified);
  out += '"';
}

}  // namespace tavolin
