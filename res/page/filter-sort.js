(function (text) {
'use strict';
var root = document.querySelector('.kelo');
if (!root || !''.normalize) return;
var tables = [].map.call(root.querySelectorAll('table'), function (element) {
  return {element: element, all: null, orders: {}, stale: [], groups: [].map.call(element.tBodies,
    function (body) {
      var base = body.style.containIntrinsicSize;
      return {body: body, fixed: [], entries: null, hidden: false, stale: false, base: base, guess: base};
    })};
});
if (!tables.length) return;
var ascii = /^[\x00-\x7f]*$/;
function fold(value) {
  value = value.toLowerCase();
  return ascii.test(value) ? value : value.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}
function pad(digits) {
  digits = digits.replace(/^0+(?=\d)/, '');
  return String.fromCharCode(65 + digits.length) + digits;
}
// The rows are read once, group by group while the browser is idle after
// loading, or all at once when a person filters or sorts before that. Sizes
// and dates are read on the first sort by them.
function nameCell(row) {
  for (var c = 0; c < row.cells.length; ++c) {
    var kind = row.cells[c].className;
    if (kind === 'file' || kind === 'fold') return row.cells[c];
  }
  return null;
}
function read(group) {
  var entries = [], rows = group.body.rows;
  for (var i = 0; i < rows.length; ++i) {
    var row = rows[i];
    if (!row.hasAttribute('data-s')) {
      group.fixed.push(row);
      continue;
    }
    var cell = nameCell(row);
    entries.push({row: row, name: fold(cell ? cell.textContent : ''), order: null,
                  folder: cell && cell.className === 'fold' ? 0 : 1, size: null, date: null,
                  index: 0, shown: true, rowHidden: false});
  }
  group.entries = entries;
}
var unread = [];
tables.forEach(function (table) { unread.push.apply(unread, table.groups); });
var nextUnread = 0;
function readAll() {
  while (nextUnread < unread.length) read(unread[nextUnread++]);
}
var idle = window.requestIdleCallback || function (work) {
  setTimeout(function () { work({timeRemaining: function () { return 10; }}); }, 50);
};
// Sort keys are computed after all names are read, or on the first sort.
var keys = {
  name: function (entry) { return entry.name.replace(/\d+/g, pad); },
  size: function (entry) { return Number(entry.row.getAttribute('data-s')); },
  date: function (entry) { return Number(entry.row.getAttribute('data-t')); }
};
var fields = {name: 'order', size: 'size', date: 'date'};
var nextKeyed = 0;
function key(group) {
  group.entries.forEach(function (entry) {
    for (var kind in fields) {
      if (entry[fields[kind]] === null) entry[fields[kind]] = keys[kind](entry);
    }
  });
}
function readWhileIdle(deadline) {
  while (deadline.timeRemaining() > 2) {
    if (nextUnread < unread.length) read(unread[nextUnread++]);
    else if (nextKeyed < unread.length) key(unread[nextKeyed++]);
    else return;
  }
  idle(readWhileIdle);
}
if (document.readyState === 'complete') idle(readWhileIdle);
else window.addEventListener('load', function () { idle(readWhileIdle); });
// A group whose rows are all filtered out is hidden, so that the browser
// neither lays it out nor keeps room for it. Off screen, a group is as tall
// as the page guesses for its rows (2.4em a row), or as it was when last
// drawn; one with rows filtered out gets a guess for its rows shown.
function showGroup(table, group, shown) {
  if (table.groups.length < 2) return;
  var guess = shown === group.fixed.length + group.entries.length ? group.base : shown * 2.4 + 'em';
  if (group.guess !== guess) {
    group.guess = guess;
    group.body.style.containIntrinsicSize = guess;
  }
  if (group.hidden === !shown) return;
  group.hidden = !shown;
  group.body.hidden = !shown;
}
// A row is hidden only where its group stays shown: the rows of a group that
// is filtered out as a whole are left as they are until it is shown again.
// Only rows whose state changes are touched; a query that extends the last
// one looks only at the rows still shown.
function showRows(group) {
  group.entries.forEach(function (entry) {
    if (entry.rowHidden === entry.shown) {
      entry.rowHidden = !entry.shown;
      entry.row.hidden = entry.rowHidden;
    }
  });
}
var applied = '';
function filter(query) {
  if (query === applied) return;
  readAll();
  var narrower = query.indexOf(applied) >= 0;
  tables.forEach(function (table) {
    table.groups.forEach(function (group) {
      var shown = group.fixed.length, entries = group.entries;
      for (var i = 0; i < entries.length; ++i) {
        var entry = entries[i];
        if (entry.shown || !narrower) entry.shown = entry.name.indexOf(query) >= 0;
        if (entry.shown) ++shown;
      }
      showGroup(table, group, shown);
      if (!group.hidden && !group.stale) showRows(group);
    });
  });
  applied = query;
}
var box = document.createElement('input');
box.type = 'search';
box.className = 'filter';
box.placeholder = text.filter;
box.setAttribute('aria-label', text.filterLabel);
// Typing within one frame filters once, just before the frame is drawn.
var pending = false;
box.addEventListener('input', function () {
  if (pending) return;
  pending = true;
  requestAnimationFrame(function () {
    pending = false;
    filter(fold(box.value));
  });
});
tables[0].element.parentNode.insertBefore(box, tables[0].element);
// Rows that carry sort keys (data-s) are entries; the others (up) stay first
// in their group. Folders stay before files in every order. Names sort in
// natural order, as the listing does: without case or accents, runs of digits
// by value. An order once computed is kept for the next click.
function sorted(table, kind, ascending) {
  var id = kind + (ascending ? '+' : '-');
  if (table.orders[id]) return table.orders[id];
  if (!table.all) {
    table.all = [];
    table.groups.forEach(function (group) { table.all.push.apply(table.all, group.entries); });
    table.all.forEach(function (entry, index) { entry.index = index; });
  }
  var field = fields[kind], key = keys[kind], sign = ascending ? 1 : -1;
  table.all.forEach(function (entry) {
    if (entry[field] === null) entry[field] = key(entry);
  });
  return table.orders[id] = table.all.slice().sort(function (a, b) {
    return a.folder - b.folder || ((a[field] > b[field]) - (a[field] < b[field])) * sign ||
      a.index - b.index;
  });
}
// A group gets its rows in one step. Rows it held that belong elsewhere leave
// the page until their own group is filled.
function fill(table, group) {
  var rows = document.createDocumentFragment(), shown = group.fixed.length;
  group.fixed.forEach(function (row) { rows.appendChild(row); });
  group.entries.forEach(function (entry) {
    rows.appendChild(entry.row);
    if (entry.shown) ++shown;
  });
  showRows(group);
  group.body.textContent = '';
  group.body.appendChild(rows);
  group.stale = false;
  showGroup(table, group, shown);
}
// Moving every row of a big page takes long, so a sort gives each group its
// new rows at once but moves them only into the groups near the screen; the
// others follow a few per frame, and any that comes into view before that is
// filled then. The table is marked busy until all are done.
function fillSome(table) {
  var start = performance.now();
  while (table.stale.length && performance.now() - start < 8) {
    var group = table.stale.pop();
    if (group.stale) fill(table, group);
  }
  if (table.stale.length) {
    requestAnimationFrame(function () { fillSome(table); });
  } else {
    table.element.removeAttribute('aria-busy');
  }
}
function nearScreen(body) {
  var box = body.getBoundingClientRect();
  return box.bottom > -innerHeight && box.top < 2 * innerHeight;
}
function groupsNear(table) {
  var grouped = table.groups.length > 1;
  return table.groups.map(function (group) { return !grouped || nearScreen(group.body); });
}
function sortBy(table, cell, kind, ascending, near) {
  [].forEach.call(table.element.tHead.rows[0].cells, function (c) {
    if (c !== cell) c.removeAttribute('aria-sort');
  });
  cell.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
  var order = sorted(table, kind, ascending), next = 0, waiting = table.stale.length;
  table.groups.forEach(function (group) {
    group.entries = order.slice(next, next += group.entries.length);
    group.stale = true;
  });
  var later = [];
  table.groups.forEach(function (group, i) {
    if (near[i]) fill(table, group);
    else later.push(group);
  });
  table.stale = later.reverse();
  if (!later.length) return;
  table.element.setAttribute('aria-busy', 'true');
  if (!waiting) requestAnimationFrame(function () { fillSome(table); });
}
tables.forEach(function (table) {
  if (table.groups.length < 2) return;
  table.groups.forEach(function (group) {
    group.body.addEventListener('contentvisibilityautostatechange', function (event) {
      if (!event.skipped && group.stale) fill(table, group);
    });
  });
});
// A column header sorts every table of the page by its column, so that a page
// of many sections is sorted in one place: the keyboard reaches the buttons
// of the first table; those repeated over the other tables are skipped by
// the Tab key and still answer a click.
var kinds = {'col-file': 'name', 'col-size': 'size', 'col-date': 'date'};
function headCells(table) {
  var head = table.element.tHead;
  return head && head.rows.length ? [].slice.call(head.rows[0].cells) : [];
}
function sortAll(cell, kind) {
  readAll();
  var ascending = cell.getAttribute('aria-sort') !== 'ascending';
  var targets = [];
  tables.forEach(function (table) {
    headCells(table).forEach(function (other) {
      if (other.className === cell.className) targets.push({table: table, cell: other});
    });
  });
  // Where the groups of every table are is read before any is filled: one
  // layout at most.
  var near = targets.map(function (target) { return groupsNear(target.table); });
  targets.forEach(function (target, i) {
    sortBy(target.table, target.cell, kind, ascending, near[i]);
  });
}
tables.forEach(function (table, t) {
  headCells(table).forEach(function (cell) {
    var kind = kinds[cell.className];
    if (!kind) return;
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'sort';
    button.title = text.sort;
    if (t > 0) button.tabIndex = -1;
    while (cell.firstChild) button.appendChild(cell.firstChild);
    cell.appendChild(button);
    button.addEventListener('click', function () { sortAll(cell, kind); });
  });
});
})
