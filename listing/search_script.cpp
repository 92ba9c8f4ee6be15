/*
 * Builds the style rules and the inline script that put a search box at the top of a page and look
 * names up in the index files beside it. The script is a fixed function followed by its call:
 * SearchScript appends the texts of one language as the first argument and the start of the
 * index's address as the second, then closes the call and the element. The function reads what
 * search_index.cpp writes, so its folding, piece numbers, shard formula, base 36 fields and file
 * name endings are one format with that code and must change together with it.
 */
#include "listing/search_script.h"

#include "listing/search_index.h"
#include "project/project.h"

namespace tavolin {
namespace {

// The search stands apart from the table's filter: its own box above the
// first heading, with a visible label, its results in a list of their own.
constexpr std::string_view kStyle = R"(
.kelo .search
{
	margin: 0 0 1em 0;
	max-width: 48em;
}
.kelo .search label
{
	display: block;
	font-weight: bold;
	margin: 0 0 0.25em 0;
}
.kelo .search input
{
	display: block;
	box-sizing: border-box;
	width: 100%;
	max-width: 32em;
	padding: 0.35em 0.5em;
	font: inherit;
	color: inherit;
	background-color: transparent;
	border: 2px solid #767676;
	border-radius: 0.25em;
}
.kelo .search-status
{
	margin: 0.35em 0;
	min-height: 1.2em;
}
.kelo .search-results
{
	list-style: none;
	margin: 0;
	padding: 0;
	border-left: 3px solid #767676;
}
.kelo .search-results:empty
{
	border: 0;
}
.kelo .search-results li
{
	padding: 0.3em 0 0.3em 0.6em;
	overflow-wrap: anywhere;
}
.kelo .search-results .where, .kelo .search-results .size, .kelo .search-results .when
{
	font-size: 0.9em;
	margin-right: 1em;
}
.kelo .search-results .name
{
	display: block;
}
.kelo .search-results .size, .kelo .search-results .when
{
	white-space: nowrap;
}
.kelo .search-more
{
	font: inherit;
	margin: 0.5em 0;
	padding: 0.25em 0.75em;
}
)";

// The script stands in the page itself, not in a file of its own. So nothing between this and
// kScriptEnd may contain a closing script tag, not even within a string or a comment, because the
// HTML parser ends the element there.
constexpr std::string_view kScriptStart = "<script>\n";
// Only a function in parentheses, not yet called. Focus loads the head; typing starts at most one
// search per frame. Each search takes a number from asked, and replies for an older number are
// dropped. Pieces only narrow down the parts, as they may come from different names, so matchPart
// still tests every word against each name. Loaded files are kept, and a part that fails to load
// counts as empty. For sorting, pad turns 9 into "B9" and 10 into "C10", so 9 comes first. As a
// raw literal it must not contain a closing parenthesis directly followed by a double quote.
constexpr std::string_view kScriptBody = R"((function (text, start) {
'use strict';
var root = document.querySelector('.kelo');
if (!root || !''.normalize || !window.Promise) return;
var ascii = /^[\x00-\x7f]*$/;
function fold(value) {
  value = value.toLowerCase();
  return ascii.test(value) ? value : value.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}
function pad(digits) {
  digits = digits.replace(/^0+(?=\d)/, '');
  return String.fromCharCode(65 + digits.length) + digits;
}
var letters = 'abcdefghijklmnopqrstuvwxyz0123456789';
function letterOf(c) {
  var at = letters.indexOf(c);
  return at < 0 || c === '' ? 36 : at;
}
// The index, loaded part by part by script elements: works from file:// too.
var head = null, headLoading = null, shards = [], parts = [], loading = {};
function load(name) {
  if (loading[name]) return loading[name];
  return loading[name] = new Promise(function (done) {
    var script = document.createElement('script');
    script.src = start + name + '.js';
    script.onload = script.onerror = function () { script.remove(); done(); };
    document.head.appendChild(script);
  });
}
function caseOf(value, code) {
  if (code === 'U') return value.replace(/[a-z]+/g, function (s) { return s.toUpperCase(); });
  if (code === 'L') return value.replace(/[A-Z]+/g, function (s) { return s.toLowerCase(); });
  return value;
}
// Bytes that are not UTF-8 arrive as lone surrogates: shown as one U+FFFD a
// sequence, as the pages show them; in an address as their bytes.
function shown(name) {
  return caseOf(name.replace(/(?<![\ud800-\udbff])[\udc00-\udcff]/g, '\ufffd')
                    .replace(/(?<![\ud800-\udbff])[\udd00-\uddff]/g, ''), head.nameCase);
}
function hex(code) { return '%' + (code < 16 ? '0' : '') + code.toString(16).toUpperCase(); }
function address(name) {
  return caseOf(name, head.linkCase).replace(/(?<![\ud800-\udbff])[\udc00-\uddff]|[%#?"<>\\\x00-\x1f\x7f ]/g,
    function (c) {
      var code = c.charCodeAt(0);
      if (code >= 0xdc00) return hex(code & 0xff);
      return c === ' ' && head.spaces !== 'Y' ? ' ' : hex(code);
    });
}
window.tavolinSearch = {
  head: function (value) { head = value; },
  shard: function (n, pieces) { shards[n] = pieces; },
  part: function (n, folders, entries) {
    var part = {folders: folders.map(function (f) {
      return {id: parseInt(f[0], 36), path: f[1], address: f[2]};
    }), entries: []};
    for (var i = 0; i + 1 < entries.length; i += 2) {
      var raw = entries[i], meta = entries[i + 1].split(' '), name = shown(raw);
      part.entries.push({raw: raw, name: name, folded: fold(name), folder: part.folders[parseInt(meta[0], 36)],
        size: parseInt(meta[1], 36), time: meta[2] === '-' ? null : parseInt(meta[2], 36),
        id: meta.length > 3 ? parseInt(meta[3], 36) : 0, key: null});
    }
    parts[n] = part;
  }
};
function loadHead() {
  return headLoading || (headLoading = load('').then(function () {
    // The head's own strings use the same escapes as the names.
    if (head) { head.linkCase = head.linkCase || 'O'; head.spaces = head.spaces || 'N'; }
  }));
}
function folderHref(id) {
  var main = head.title + head.ext;
  if (head.mode === 0) return '#F' + id + 'F';
  if (head.mode === 1 || id === 1) return main;
  var page = head.title + '-' + id + head.ext;
  return head.mode === 3 ? head.title + '--/' + Math.floor(id / 1000) + '/' + page : page;
}
// Sizes and dates as the pages write them.
function thousands(value) {
  var sep = head.separators === 'C' ? ',' : head.separators === 'I' ? ' ' : '.';
  return String(value).replace(/\B(?=(\d{3})+(?!\d))/g, sep);
}
function sizeText(bytes) {
  if (bytes < 0) return '<DIR>';
  var unit = head.sizeUnit;
  if (unit === 'B' || (unit === 'A' && bytes < 1024)) return thousands(bytes) + ' B';
  if (unit !== 'A') return thousands(Math.floor(bytes / 1024)) + ' KB';
  var names = [' KB', ' MB', ' GB', ' TB', ' PB'], step = 0;
  while (step < 4 && bytes >= Math.pow(2, 10 * (step + 2))) ++step;
  var big = BigInt(bytes), shift = BigInt(10 * (step + 1));
  var whole = big >> shift, hundredths = Number(((big * 100n) >> shift) % 100n);
  var decimals = hundredths === 0 ? '' : (head.separators === 'C' || head.separators === 'I' ? '.' : ',') +
    (hundredths < 10 ? '0' : '') + hundredths;
  return thousands(whole) + decimals + names[step];
}
function two(n) { return (n < 10 ? '0' : '') + n; }
function dateText(time) {
  if (time === null) return '';
  var d = new Date(time * 1000);
  if (isNaN(d.getTime())) return '';
  var code = head.dates, dayFirst = ['2', '4', '6', '8', '10'].indexOf(code) >= 0;
  var fields = code === '3' || code === '4' ? 0 : ['5', '6', '9', '10'].indexOf(code) >= 0 ? 3 : 2;
  var utc = ['7', '8', '9', '10'].indexOf(code) >= 0;
  var out = dayFirst ? two(d.getUTCDate()) + '.' + two(d.getUTCMonth() + 1) + '.'
                     : two(d.getUTCMonth() + 1) + '/' + two(d.getUTCDate()) + '/';
  out += d.getUTCFullYear();
  if (fields >= 2) out += ' ' + two(d.getUTCHours()) + ':' + two(d.getUTCMinutes());
  if (fields === 3) out += ':' + two(d.getUTCSeconds());
  if (utc) out += ' UTC' + head.zone;
  return out;
}
// Pieces of three letters of the words; the parts that may hold a match are
// those that hold every piece. A query without such a piece reads all parts.
function piecesOf(words) {
  var pieces = [];
  words.forEach(function (word) {
    var l = Array.from(word).map(letterOf);
    for (var i = 0; i + 2 < l.length; ++i) {
      var piece = (l[i] * 37 + l[i + 1]) * 37 + l[i + 2];
      if (pieces.indexOf(piece) < 0) pieces.push(piece);
    }
  });
  return pieces;
}
function pieceText(piece) {
  var all = letters + '_';
  return all[Math.floor(piece / 1369)] + all[Math.floor(piece / 37) % 37] + all[piece % 37];
}
function shardOf(piece) { return (Math.imul(piece, 2654435761) >>> 0) % head.shards; }
function partsOf(piece) {
  var list = shards[shardOf(piece)], text = list && list[pieceText(piece)], at = 0;
  if (!text) return [];
  return text.split(',').map(function (step) { return at += parseInt(step, 36); });
}
function candidateParts(words) {
  var pieces = piecesOf(words), all = [];
  if (!pieces.length) {
    for (var n = 0; n < head.parts; ++n) all.push(n);
    return Promise.resolve(all);
  }
  var wanted = [];
  pieces.forEach(function (p) { var s = shardOf(p); if (wanted.indexOf(s) < 0) wanted.push(s); });
  return Promise.all(wanted.map(function (s) { return load('-t' + s); })).then(function () {
    var set = null;
    pieces.forEach(function (piece) {
      var list = partsOf(piece);
      set = set === null ? list : set.filter(function (n) { return list.indexOf(n) >= 0; });
    });
    return set;
  });
}
function keyOf(entry) {
  return entry.key || (entry.key = fold(shown(entry.folder.path) + entry.name).replace(/\d+/g, pad));
}
var form = document.createElement('div');
form.className = 'search';
form.setAttribute('role', 'search');
var label = document.createElement('label');
label.htmlFor = 'kelo-search';
label.textContent = text.label;
var box = document.createElement('input');
box.type = 'search';
box.id = 'kelo-search';
box.autocomplete = 'off';
box.spellcheck = false;
box.placeholder = text.placeholder;
box.setAttribute('aria-controls', 'kelo-search-results');
box.setAttribute('aria-describedby', 'kelo-search-status');
var status = document.createElement('p');
status.id = 'kelo-search-status';
status.className = 'search-status';
status.setAttribute('role', 'status');
status.setAttribute('aria-live', 'polite');
var list = document.createElement('ul');
list.id = 'kelo-search-results';
list.className = 'search-results';
list.setAttribute('aria-label', text.results);
var more = document.createElement('button');
more.type = 'button';
more.className = 'search-more';
more.hidden = true;
form.appendChild(label);
form.appendChild(box);
form.appendChild(status);
form.appendChild(list);
form.appendChild(more);
root.insertBefore(form, root.firstChild);

var step = 200, showing = step, found = [], asked = 0, current = '';
function link(textValue, href, className) {
  var a = document.createElement(href === null ? 'span' : 'a');
  if (href !== null) a.setAttribute('href', href);
  a.className = className;
  a.appendChild(document.createTextNode(textValue));
  return a;
}
function item(entry) {
  var li = document.createElement('li'), folder = entry.folder, name;
  if (entry.id) {
    name = link(entry.name + '/', folderHref(entry.id), 'name');
  } else {
    name = link(entry.name, head.files === 'N' ? null : folder.address + address(entry.raw), 'name');
    if (head.files === 'YO') name.target = '_blank';
  }
  li.appendChild(name);
  li.appendChild(link(shown(folder.path), folderHref(folder.id), 'where'));
  li.appendChild(link(sizeText(entry.size), null, 'size'));
  li.appendChild(link(dateText(entry.time), null, 'when'));
  return li;
}
function render(complete) {
  var rows = document.createDocumentFragment();
  found.slice(0, showing).forEach(function (entry) { rows.appendChild(item(entry)); });
  list.textContent = '';
  list.appendChild(rows);
  var count = thousands(found.length);
  var message = !found.length ? (complete ? text.none : text.searching)
              : found.length > showing ? text.some.replace('%1', count).replace('%2', thousands(showing))
              : text.all.replace('%1', count);
  if (!complete && found.length) message += ' ' + text.searching;
  status.textContent = message;
  // Busy until the answer to what the box holds now is complete.
  list.setAttribute('aria-busy', complete && !pending ? 'false' : 'true');
  more.hidden = found.length <= showing;
  more.textContent = text.more.replace('%1', thousands(Math.max(0, Math.min(step, found.length - showing))));
}
// Names that start with the first word come first, then all by path.
function matchPart(words, part, starts, rest) {
  var first = words[0], entries = part.entries, count = words.length;
  outer: for (var i = 0; i < entries.length; ++i) {
    var entry = entries[i];
    for (var w = 0; w < count; ++w) if (entry.folded.indexOf(words[w]) < 0) continue outer;
    (entry.folded.lastIndexOf(first, 0) === 0 ? starts : rest).push(entry);
  }
}
function byPath(a, b) { var x = keyOf(a), y = keyOf(b); return x < y ? -1 : x > y ? 1 : 0; }
// Parts load a few at a time; the results grow as they come.
function search(query) {
  var words = fold(query).split(/\s+/).filter(function (w) { return w; });
  var ticket = ++asked;
  showing = step;
  if (!words.length) {
    found = [];
    list.textContent = '';
    list.setAttribute('aria-busy', 'false');
    status.textContent = '';
    more.hidden = true;
    return;
  }
  loadHead().then(function () {
    if (ticket !== asked) return;
    if (!head) {
      status.textContent = text.missing;
      list.setAttribute('aria-busy', 'false');
      return;
    }
    return candidateParts(words).then(function (numbers) {
      if (ticket !== asked) return;
      var starts = [], rest = [], done = 0, shownAt = 0;
      var take = function () {
        while (done < numbers.length && parts[numbers[done]]) matchPart(words, parts[numbers[done++]], starts, rest);
      };
      var show = function (complete) {
        starts.sort(byPath);
        rest.sort(byPath);
        found = starts.concat(rest);
        render(complete);
        shownAt = Date.now();
      };
      var next = function () {
        if (ticket !== asked) return;
        take();
        var complete = done === numbers.length;
        if (complete || Date.now() - shownAt > 250) show(complete);
        if (complete) return;
        var batch = [];
        for (var k = done; k < numbers.length && batch.length < 16; ++k) {
          if (!parts[numbers[k]]) batch.push(numbers[k]);
        }
        Promise.all(batch.map(function (n) { return load('-e' + n); })).then(function () {
          // A part that cannot be loaded counts as empty.
          batch.forEach(function (n) { if (!parts[n]) parts[n] = {folders: [], entries: []}; });
          next();
        });
      };
      next();
    });
  });
}
var pending = false;
box.addEventListener('focus', function () { loadHead(); });
box.addEventListener('input', function () {
  list.setAttribute('aria-busy', 'true');
  if (pending) return;
  pending = true;
  requestAnimationFrame(function () {
    pending = false;
    if (box.value === current) { list.setAttribute('aria-busy', 'false'); return; }
    current = box.value;
    search(current);
  });
});
more.addEventListener('click', function () {
  showing += step;
  render(true);
  var links = list.querySelectorAll('.name');
  if (links[showing - step]) links[showing - step].focus();
});
function names() { return [].slice.call(list.querySelectorAll('a.name')); }
function clear() {
  box.value = '';
  current = '';
  search('');
  box.focus();
}
box.addEventListener('keydown', function (event) {
  var all = names();
  if (event.key === 'ArrowDown' && all.length) { event.preventDefault(); all[0].focus(); }
  else if (event.key === 'Enter' && all.length) { event.preventDefault(); all[0].click(); }
  else if (event.key === 'Escape') { event.preventDefault(); clear(); }
});
list.addEventListener('keydown', function (event) {
  var all = names(), at = all.indexOf(document.activeElement);
  if (event.key === 'ArrowDown' && at >= 0) {
    event.preventDefault();
    if (at + 1 < all.length) all[at + 1].focus();
    else if (!more.hidden) more.focus();
  } else if (event.key === 'ArrowUp' && at >= 0) {
    event.preventDefault();
    (at > 0 ? all[at - 1] : box).focus();
  } else if (event.key === 'Escape') {
    event.preventDefault();
    clear();
  }
});
})
)";
constexpr std::string_view kEnglishTexts =
    "({label: 'Search all folders', placeholder: 'Name or part of a name', results: 'Search "
    "results', searching: 'Searching\\u2026', none: 'Nothing found', all: '%1 found', some: '%1 "
    "found, first %2 shown', more: 'Show %1 more', missing: 'The search index is missing: run the "
    "listing again.'}, ";
// Needs the same keys as the English texts: the script reads them by name without a fallback, and
// calling replace on a missing one would stop it. An apostrophe within a text would have to be
// escaped, as the script's strings are in single quotes. Letters beyond ASCII are written as
// escapes, so they do not depend on the encoding of this source.
constexpr std::string_view kGermanTexts =
    "({label: 'In allen Ordnern suchen', placeholder: 'Name oder Teil eines Namens', results: "
    "'Suchergebnisse', searching: 'Suche l\\u00e4uft\\u2026', none: 'Nichts gefunden', all: '%1 "
    "gefunden', some: '%1 gefunden, die ersten %2 angezeigt', more: '%1 weitere zeigen', missing: "
    "'Der Suchindex fehlt: bitte die Liste neu erstellen.'}, ";
// Closes the call opened by the texts, after the address has been added as the last argument, and
// then the element. The function therefore runs as soon as the parser has read the element, and it
// gives up silently if no element of class kelo precedes it in the page.
constexpr std::string_view kScriptEnd = ");\n</script>\n";

}  // namespace

// The rules reach only elements within .kelo, where the script inserts its box as the first child.
// Their class names are the ones the script sets, so renaming one here means renaming it there.
// The rule for the empty list hides the bar at its left: the script empties the list completely
// when there are no results.
std::string SearchStyleSheet(const CProject& project) {
  // The raw literal starts with a line break, so the rules open on a new line whatever text they
  // are added to.
  return SearchOn(project) ? std::string(kStyle) : std::string();
}

// Puts the script together in the order the call needs: opening tag, function, texts with their
// trailing comma, address, end. It does not look at SearchOn, so the caller decides whether a page
// gets the box; on a page without index files beside it, a search would only show the text for a
// missing index.
std::string SearchScript(const CProject& project, int languageId) {
  std::string script;
  // The body is by far the largest piece; the 512 characters are for the tags, the texts and the
  // address. A longer title costs another allocation and nothing else.
  script.reserve(kScriptBody.size() + 512);
  script.append(kScriptStart).append(kScriptBody);
  // 1 selects German; any other id, known or not, falls back to English, so the call never lacks
  // its first argument.
  script.append(languageId == 1 ? kGermanTexts : kEnglishTexts);
  // Adds the quotes itself and escapes "<", ">" and "&", so a title cannot close the script
  // element early. For a plain title such as "list" the argument is "list.search", to which the
  // script adds an ending and ".js": "list.search.js" is the head, "list.search-t0.js" the first
  // shard and "list.search-e0.js" the first part. The address is relative to the page that holds
  // the script.
  AppendScriptString(script, SearchIndexAddressStart(project));
  // Without this the call would stay open and the rest of the page would be read as script.
  script.append(kScriptEnd);
  return script;
}

}  // namespace tavolin
