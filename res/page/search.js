(function (text, start) {
'use strict';
var root = document.querySelector('.kelo');
if (!root || !''.normalize || !window.Promise) return;
var ascii = /^[\x00-\x7f]*$/;
function fold(value) {
  value = value.toLowerCase();
  return ascii.test(value) ? value : value.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}
var letters = 'abcdefghijklmnopqrstuvwxyz0123456789';
function letterOf(c) {
  var at = letters.indexOf(c);
  return at < 0 || c === '' ? 36 : at;
}
// The index, loaded piece by piece by script elements: works from file:// too.
var head = null, headLoading = null, shards = [], own = {}, parts = [], folds = [], loading = {};
// About the bytes of the index fetched so far (the text of its files), and of
// the parts among them: what is fetched ahead of a keystroke is bounded by it.
var fetched = 0, partsFetched = 0, partCount = 0;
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
  head: function (value) { head = value; fetched += JSON.stringify(value).length; },
  shard: function (n, pieces) {
    shards[n] = pieces;
    for (var p in pieces) fetched += p.length + (typeof pieces[p] === 'string' ? pieces[p].length : 8) + 6;
  },
  piece: function (n, list) { own[n] = list; fetched += list.length + 40; },
  part: function (n, folders, entries) {
    var size = 40;
    var part = {folders: folders.map(function (f) {
      size += f[1].length + f[2].length + 16;
      return {id: parseInt(f[0], 36), path: f[1], address: f[2]};
    }), entries: []};
    // "folder size time shared[ id]|name": the time after the one before,
    // the name after as many characters of the one before as shared says.
    var raw = '', time = 0;
    for (var i = 0; i < entries.length; ++i) {
      var bar = entries[i].indexOf('|'), meta = entries[i].slice(0, bar).split(' ');
      raw = raw.slice(0, parseInt(meta[3], 36)) + entries[i].slice(bar + 1);
      if (meta[2] !== '-') time += parseInt(meta[2], 36);
      var name = shown(raw), folded = fold(name);
      folds[n * head.partEntries + i] = folded;
      part.entries.push({raw: raw, name: name, folded: folded, folder: part.folders[parseInt(meta[0], 36)],
        size: parseInt(meta[1], 36), time: meta[2] === '-' ? null : time,
        id: meta.length > 4 ? parseInt(meta[4], 36) : 0});
      size += entries[i].length + 4;
    }
    parts[n] = part;
    fetched += size;
    partsFetched += size;
    ++partCount;
  }
};
function loadHead() {
  return headLoading || (headLoading = load('').then(function () {
    // The head's own strings use the same escapes as the names.
    if (head) { head.linkCase = head.linkCase || 'O'; head.spaces = head.spaces || 'N'; }
    // Filled, so that parts arriving in any order keep the array's fast form.
    if (head && head.parts > 0) parts = new Array(head.parts).fill(null);
    // The folded names by entry number as well: a check reads one array.
    if (head && head.entries > 0) folds = new Array(head.entries);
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
// Entries are numbered in the order results are shown in (natural order of
// the path), so a query works on sets of numbers, bit sets here. A piece is
// three characters of 39 classes: a-z, 0-9, any other, the start and the end
// of a name; "x^^" stands for "holds x", "^x^" for "starts with x".
var OTHER = 36, START = 37, END = 38, C = 39, step = 200;
var digits64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_', value64 = [];
for (var d = 0; d < 64; ++d) value64[digits64.charCodeAt(d)] = d;
function piece(a, b, c) { return (a * C + b) * C + c; }
function zeros() { return new Int32Array((head.entries + 31) >>> 5); }
// A list: blocks of 65,536 numbers, each as differences or as a bitmap.
function decodeInto(bits, list) {
  var at = 0, block = -1, n = list.length;
  function next() {
    var value = 0, shift = 0, digit;
    do { digit = value64[list.charCodeAt(at++)]; value += (digit & 31) * Math.pow(2, shift); shift += 5; }
    while (digit >= 32 && at < n);
    return value;
  }
  while (at < n) {
    block += next() + 1;
    var first = block * 65536, id;
    if (next() === 0) {
      id = first - 1;
      for (var k = next(); k > 0; --k) { id += next() + 1; bits[id >>> 5] |= 1 << (id & 31); }
    } else {
      var chars = Math.ceil(Math.min(65536, head.entries - first) / 6);
      for (var c = 0; c < chars; ++c) {
        var six = value64[list.charCodeAt(at + c)];
        for (var b = 0; six; ++b, six >>= 1) if (six & 1) { id = first + c * 6 + b; bits[id >>> 5] |= 1 << (id & 31); }
      }
      at += chars;
    }
  }
}
function count(bits) {
  for (var n = 0, i = 0; i < bits.length; ++i) {
    var v = bits[i];
    v = v - ((v >>> 1) & 0x55555555);
    v = (v & 0x33333333) + ((v >>> 2) & 0x33333333);
    n += Math.imul((v + (v >>> 4)) & 0x0f0f0f0f, 0x01010101) >>> 24;
  }
  return n;
}
// Small-integer arithmetic only, so that the loop stays in the fast tier.
function idsOf(bits) {
  var out = new Int32Array(count(bits)), k = 0;
  for (var i = 0; i < bits.length; ++i) {
    for (var w = bits[i] | 0, low; w !== 0; w = (w ^ low) | 0) {
      low = w & -w;
      out[k++] = (i << 5) + 31 - Math.clz32(low);
    }
  }
  return out;
}
function shardOf(p) { return (Math.imul(Math.floor(p / C), 2654435761) >>> 0) % head.shards; }
// What a shard says of a piece: its list, the length of its own file's, or nothing.
function entryOfPiece(p) { var s = shards[shardOf(p)]; return s ? s[p.toString(36)] : undefined; }
// A group is pieces, or the exact results of a query asked before.
function sizeOf(group) {
  if (group.bits) return -1;
  return group.reduce(function (sum, p) { var e = entryOfPiece(p); return sum + (e === undefined ? 0 : typeof e === 'number' ? e : e.length); }, 0);
}
function inMemory(p) {
  var e = shards[shardOf(p)] && entryOfPiece(p);
  return shards[shardOf(p)] !== undefined && (typeof e !== 'number' || own[p] !== undefined);
}
function loadGroup(group) {
  if (group.bits) return Promise.resolve();
  return Promise.all(group.filter(function (p) { return typeof entryOfPiece(p) === 'number'; })
                          .map(function (p) { return load('-p' + p); }));
}
// Groups of pieces: a name holds a word when it holds a piece of every group.
function classesOf(word) { return Array.from(word).map(letterOf); }
function holds(l) {
  if (l.length === 1) return [[piece(l[0], START, START)]];
  if (l.length === 2) { var any = []; for (var x = 0; x < C; ++x) any.push(piece(l[0], l[1], x)); return [any]; }
  var groups = [];
  for (var i = 0; i + 2 < l.length; ++i) groups.push([piece(l[i], l[i + 1], l[i + 2])]);
  return groups;
}
function starts(l) { return [l.length === 1 ? piece(START, l[0], START) : piece(START, l[0], l[1])]; }
// The pieces prove a word of up to three characters of the classes a-z, 0-9.
function proven(l) { return l.length <= 3 && l.indexOf(OTHER) < 0; }
// The decoded groups asked last: a keystroke asks mostly the same again.
var cache = new Map();
function bitsOf(group) {
  if (group.bits) return group.bits;
  var key = group.join(' '), bits = cache.get(key);
  if (bits) { cache.delete(key); cache.set(key, bits); return bits; }
  bits = zeros();
  group.forEach(function (p) {
    var e = entryOfPiece(p), list = typeof e === 'number' ? own[p] : e;
    if (list) decodeInto(bits, list);
  });
  if (cache.size >= 32) cache.delete(cache.keys().next().value);
  cache.set(key, bits);
  return bits;
}
// The exact answers of the queries asked last, by their folded words, in
// result order (those that start with the first word, then the others):
// Backspace returns to one of them at once, and a query whose every word
// holds a word of an answer's query finds only among that answer's results.
// They hold at most two numbers an entry of the index (8 MB at a million).
var answers = new Map(), answerIds = 0;
function keep(words, good, after) {
  var key = words.join(' '), size = sizeOfAnswer({good: good, after: after}), limit = 2 * head.entries;
  if (answers.has(key) || size > limit) return;
  answers.set(key, {words: words, good: good, after: after});
  answerIds += size;
  begun.delete(key);
  for (var keys = answers.keys(); answerIds > limit || answers.size > 64;) {
    var old = keys.next().value, answer = answers.get(old);
    answerIds -= sizeOfAnswer(answer);
    answers.delete(old);
  }
}
// Results begun and not checked through, by their folded words: the query a
// character shorter than the one asked, made ready before its Backspace, and
// queries left before their count was exact, taken up where they stopped.
// Each is {made: a promise of the results or null, size: its candidates}.
var begun = new Map(), begunIds = 0;
function begin(key, made) {
  var old = begun.get(key);
  if (old) { begun.delete(key); begunIds -= old.size; }
  var entry = {made: made, size: 0};
  begun.set(key, entry);
  made.then(function (r) {
    if (begun.get(key) !== entry) return;
    if (!r) { begun.delete(key); return; }
    entry.size = r.c.starts.length + r.c.rest.length;
    begunIds += entry.size;
    for (var keys = begun.keys(); begunIds > 2 * head.entries || begun.size > 8;) {
      var oldest = keys.next().value;
      begunIds -= begun.get(oldest).size;
      begun.delete(oldest);
    }
  });
}
function answerOf(words) {
  var key = words.join(' '), answer = answers.get(key);
  if (answer) { answers.delete(key); answers.set(key, answer); }
  return answer;
}
function bitsOfAnswer(answer) {
  var bits = zeros(), add = function (list) {
    for (var i = 0; i < list.length; ++i) bits[list[i] >>> 5] |= 1 << (list[i] & 31);
  };
  add(answer.good);
  add(answer.after);
  return bits;
}
// Every word of `inner` lies in a word of `outer`: a name that holds the
// words of `outer` holds those of `inner`.
function lies(inner, outer) {
  return inner.every(function (word) {
    return outer.some(function (other) { return other.indexOf(word) >= 0; });
  });
}
function sizeOfAnswer(answer) { return answer.good.length + answer.after.length; }
// The smallest kept answer that `fits`, or the largest.
function answerBy(fits, largest) {
  var best = null;
  answers.forEach(function (answer) {
    if (best && (largest ? sizeOfAnswer(answer) <= sizeOfAnswer(best) : sizeOfAnswer(answer) >= sizeOfAnswer(best))) return;
    if (fits(answer)) best = answer;
  });
  return best;
}
// The smallest answer whose results hold all results of `words`, and the
// largest whose results are all among them.
function answerAround(words) {
  return answerBy(function (answer) {
    return !(answer.words.length === 1 && words.indexOf(answer.words[0]) >= 0) && lies(answer.words, words);
  }, false);
}
function answerWithin(words) {
  return answerBy(function (answer) { return lies(words, answer.words); }, true);
}
// The smallest answer whose every word starts the query's word in its place:
// its results hold the query's, and those that start with the query's first
// word are among those that start with its own.
function answerBefore(words) {
  return answerBy(function (answer) {
    return answer.words.length <= words.length &&
           answer.words.every(function (word, i) { return words[i].lastIndexOf(word, 0) === 0; });
  }, false);
}
function has(bits, id) { return (bits[id >>> 5] >>> (id & 31)) & 1; }
function shardsOf(groups) {
  var wanted = [];
  groups.forEach(function (g) { if (!g.bits) g.forEach(function (p) { var s = shardOf(p); if (wanted.indexOf(s) < 0) wanted.push(s); }); });
  return wanted;
}
function loadShards(groups) {
  return Promise.all(shardsOf(groups).map(function (s) {
    return load('-t' + s).then(function () { if (!shards[s]) shards[s] = {}; });
  }));
}
// Bytes taken from what may be fetched ahead of a keystroke; false when they
// are more than is left. Without a budget anything may be fetched.
function spend(budget, bytes) {
  if (!budget) return true;
  if (bytes > budget.left) return false;
  budget.left -= bytes;
  return true;
}
// The bytes of the lists of a group not fetched nor on their way (lists in a
// shard come with it).
function toFetch(group) {
  if (group.bits) return 0;
  return group.reduce(function (sum, p) {
    var e = entryOfPiece(p);
    return sum + (typeof e === 'number' && !loading['-p' + p] ? e : 0);
  }, 0);
}
// The candidates of a query: the rarest groups first; once few enough are
// left to check against their names, the commoner pieces are not loaded.
// With a budget, null when more than it allows would be fetched.
function candidates(words, budget) {
  // Letters more to the words of an answer whose names are in memory, and
  // words more that no list in memory narrows: its results, in their order,
  // are the candidates. Checking their names is quicker than making sets of
  // all entries to narrow them first.
  var within = answerWithin(words), before = answerBefore(words);
  if (before && !within &&
      words.slice(before.words.length).every(function (word) {
        return !holds(classesOf(word)).some(function (g) { return g.every(inMemory); });
      }) &&
      loaded(before.good) && loaded(before.after)) {
    return Promise.resolve({words: words, exact: false, startsExact: false,
                            starts: before.good, rest: before.after, sure: null});
  }
  var ls = words.map(classesOf), groups = [], exact = true, inNames = false;
  words.forEach(function (word, i) {
    var known = answerOf([word]);
    if (known) {
      groups.push({bits: bitsOfAnswer(known)});
      if (loaded(known.good) && loaded(known.after)) inNames = true;
      return;
    }
    var pieces = holds(ls[i]);
    groups = groups.concat(pieces);
    if (!proven(ls[i])) exact = false;
  });
  var around = answerAround(words);
  if (around) {
    if (loaded(around.good) && loaded(around.after)) inNames = true;
    groups.push({bits: bitsOfAnswer(around)});
  }
  // Within an answer whose names are in memory a piece not in memory is not
  // fetched: checking those names takes less time than the fetch. A word the
  // pieces would prove ("café 2" after "café") is then checked by them too,
  // and the count is exact once they are.
  if (inNames) {
    groups = groups.filter(function (g) {
      if (g.bits || g.every(inMemory)) return true;
      exact = false;
      return false;
    });
  }
  // The results of `within` are results without a look at their names; those
  // of them that start with its first word start with this first word too
  // when this is the start of that.
  var sure = within && {bits: bitsOfAnswer(within), starts: null};
  if (sure && within.words[0].lastIndexOf(words[0], 0) === 0) {
    sure.starts = bitsOfAnswer({good: within.good, after: []});
  }
  var first = starts(ls[0]);
  // A shard not in memory counted as about the size of one.
  var newShards = shardsOf(groups.concat([first])).filter(function (s) { return !shards[s]; });
  if (!spend(budget, newShards.length * 8192)) return Promise.resolve(null);
  return loadShards(groups.concat([first])).then(function () {
    groups.sort(function (a, b) { return sizeOf(a) - sizeOf(b); });
    var set = null, at = 0;
    function next() {
      if (at === groups.length || (set && at > 0 && count(set) <= step)) {
        // Candidates that start with the first word come from its piece, or
        // from the names when they are all in memory and the piece is not.
        var early = at < groups.length || (inNames && !first.every(inMemory));
        if (early) exact = false;
        var startSet = early ? set : null;
        if (!early && !spend(budget, toFetch(first))) return null;
        return (early ? Promise.resolve() : loadGroup(first)).then(function () {
          if (!startSet) { startSet = bitsOf(first).slice(); for (var i = 0; i < set.length; ++i) startSet[i] &= set[i]; }
          var rest = set.slice();
          for (var j = 0; j < rest.length; ++j) rest[j] &= ~startSet[j];
          return {words: words, exact: exact, startsExact: !early && exact && ls[0].length <= 2,
                  starts: idsOf(startSet), rest: idsOf(rest), sure: sure};
        });
      }
      var group = groups[at++];
      if (!spend(budget, toFetch(group))) return null;
      // Ahead of a keystroke every list within the budget comes at once, the
      // first word's too: the page would otherwise wait for them one after
      // the other, and waiting is what ahead of a keystroke costs.
      if (budget && at === 1) {
        groups.slice(at).concat([first]).forEach(function (g) { if (spend(budget, toFetch(g))) loadGroup(g); });
      }
      return loadGroup(group).then(function () {
        var bits = bitsOf(group);
        if (!set) set = bits.slice();
        else for (var i = 0; i < set.length; ++i) set[i] &= bits[i];
        return next();
      });
    }
    return next();
  });
}
function entryAt(id) { var part = parts[Math.floor(id / head.partEntries)]; return part && part.entries[id % head.partEntries]; }
function loadEntries(ids) {
  var wanted = [], seen = new Set();
  for (var i = 0; i < ids.length; ++i) {
    var n = Math.floor(ids[i] / head.partEntries);
    if (!parts[n] && !seen.has(n)) { seen.add(n); wanted.push(n); }
  }
  // A few at a time, so that the page stays responsive while many come.
  var at = 0;
  function next() {
    if (at >= wanted.length) return Promise.resolve();
    var batch = wanted.slice(at, at += 16);
    return Promise.all(batch.map(function (n) {
      // A part that cannot be loaded counts as empty.
      return load('-e' + n).then(function () { if (!parts[n]) parts[n] = {folders: [], entries: []}; });
    })).then(next);
  }
  return next();
}
function holdsAll(folded, words) {
  for (var w = 0; w < words.length; ++w) if (folded.indexOf(words[w]) < 0) return false;
  return true;
}
// The results of a query, checked against the names as far as needed: the
// candidates that start with the first word, then the others in number
// order, with those that hold the words but do not start with the first
// moved among them.
function Results(c) {
  this.c = c;
  this.good = [];
  this.after = [];
  this.moved = [];
  this.s = 0;
  this.r = 0;
  this.m = 0;
  this.kept = false;
  if (c.exact && c.startsExact) { this.good = c.starts; this.after = c.rest; this.s = c.starts.length; this.r = c.rest.length; }
}
Results.prototype.length = function () { return sizeOfAnswer(this); };
// The next `n` candidates not yet checked.
Results.prototype.unchecked = function (n) {
  var c = this.c;
  return this.s < c.starts.length ? c.starts.slice(this.s, this.s + n) : c.rest.slice(this.r, this.r + n);
};
Results.prototype.done = function () {
  return this.s === this.c.starts.length && this.r === this.c.rest.length && this.m === this.moved.length;
};
Results.prototype.total = function () {
  return this.c.exact ? this.c.starts.length + this.c.rest.length : this.done() ? this.length() : -1;
};
Results.prototype.ids = function (from, to) {
  var out = [];
  for (var i = from; i < to && i < this.length(); ++i) out.push(i < this.good.length ? this.good[i] : this.after[i - this.good.length]);
  return out;
};
// The first `want` results are certain.
Results.prototype.enough = function (want) {
  return this.done() || (this.length() >= want && (this.s === this.c.starts.length || this.good.length >= want));
};
// Checks candidates in order, as long as their parts are in memory, until the
// first `want` results are certain or the time `until` has come.
Results.prototype.check = function (want, until) {
  var c = this.c, words = c.words, word = words[0], one = words.length === 1, per = head.partEntries;
  var starts = c.starts, rest = c.rest, good = this.good, after = this.after, moved = this.moved;
  var s = this.s, r = this.r, m = this.m, id, folded, stop = false;
  var sure = c.sure ? c.sure.bits : null, sureStarts = c.sure ? c.sure.starts : null;
  for (; s < starts.length && good.length < want; ++s) {
    if ((s & 1023) === 1023 && performance.now() > until) { stop = true; break; }
    id = starts[s];
    if (sureStarts && has(sureStarts, id)) { good.push(id); continue; }
    if (!parts[(id / per) | 0]) { stop = true; break; }
    if ((folded = folds[id]) === undefined) continue;
    var first = folded.startsWith(word);
    if (!c.exact && !(sure && has(sure, id)) && (one ? !first && folded.indexOf(word) < 0 : !holdsAll(folded, words))) continue;
    (first ? good : moved).push(id);
  }
  if (s === starts.length) {
    for (; r < rest.length && good.length + after.length < want; ++r) {
      if ((r & 1023) === 1023 && performance.now() > until) { stop = true; break; }
      id = rest[r];
      if (!c.exact && !(sure && has(sure, id))) {
        if (!parts[(id / per) | 0]) { stop = true; break; }
        if ((folded = folds[id]) === undefined || (one ? folded.indexOf(word) < 0 : !holdsAll(folded, words))) continue;
      }
      while (m < moved.length && moved[m] < id) after.push(moved[m++]);
      after.push(id);
    }
    if (r === rest.length && !stop) while (m < moved.length) after.push(moved[m++]);
  }
  this.s = s;
  this.r = r;
  this.m = m;
  if (this.done() && !this.kept) {
    // A query checked through is exact when it is asked again.
    this.kept = true;
    keep(words, good, after);
  }
};
// Checks candidates until the first `want` results are certain, loading the
// parts of the next few when they are not in memory: few more than wanted
// while the first results are awaited, then many.
Results.prototype.advance = function (want, ticket) {
  var self = this;
  this.check(want, Infinity);
  if (ticket !== asked || this.enough(want)) return Promise.resolve();
  var chunk = Math.min(512, Math.max(32, want - this.length() + 16));
  var ids = this.unchecked(chunk);
  return loadEntries(ids).then(function () { return self.advance(want, ticket); });
};
// After a query's first results: the query a character shorter, the next
// Backspace, made ready while the page waits: its candidates and the names of
// its first results, with what the page fetched before at most about 1 MB.
// A pasted query's shorter one was never asked, and its candidates may stand
// in parts not yet fetched; a typed query's shorter one mostly has its answer.
var fetchLimit = 1000000, firstShown = 12;
function wordsOf(query) { return fold(query).split(/\s+/).filter(function (w) { return w; }); }
function prepare(ticket) {
  var chars = Array.from(current);
  chars.pop();
  var words = wordsOf(chars.join('')), key = words.join(' ');
  if (ticket !== asked || !words.length || key === results.c.words.join(' ') || answers.has(key) ||
      begun.has(key) || fetched >= fetchLimit) {
    return;
  }
  var budget = {left: fetchLimit - fetched};
  var made = candidates(words, budget).then(function (c) { return c && new Results(c); });
  begin(key, made);
  made.then(function (r) { if (r) fetchAhead(r, ticket, budget); });
}
// The parts of the next candidates until the first results are certain and
// their names in memory; stops when the query asked changes or the budget is
// spent (a part counted as large as those fetched so far).
function fetchAhead(mine, ticket, budget) {
  if (ticket !== asked) return;
  var per = head.partEntries;
  mine.check(firstShown, Infinity);
  var ids = mine.enough(firstShown) ? mine.ids(0, firstShown) : mine.unchecked(32);
  var wanted = new Set();
  for (var i = 0; i < ids.length; ++i) if (!parts[(ids[i] / per) | 0]) wanted.add((ids[i] / per) | 0);
  if (!wanted.size || !spend(budget, wanted.size * (partCount ? partsFetched / partCount : 4096))) return;
  loadEntries(ids).then(function () { fetchAhead(mine, ticket, budget); });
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

var showing = step, results = null, asked = 0, current = '', listed = '';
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
  var ids = results.ids(0, showing), i = 0;
  // The results in order up to the first whose part is still on its way; the
  // rows are left as they are when a keystroke has not changed them.
  while (i < ids.length && parts[Math.floor(ids[i] / head.partEntries)]) ++i;
  ids.length = i;
  if (ids.join(' ') !== listed) {
    var rows = document.createDocumentFragment();
    ids.forEach(function (id) {
      var entry = entryAt(id);
      if (entry) rows.appendChild(item(entry));
    });
    list.textContent = '';
    list.appendChild(rows);
    listed = ids.join(' ');
  }
  var known = results.total(), length = known >= 0 ? known : results.c.starts.length + results.c.rest.length;
  var count = thousands(length);
  var message = !length ? (complete ? text.none : text.searching)
              : length > showing ? text.some.replace('%1', count).replace('%2', thousands(showing))
              : text.all.replace('%1', count);
  if (!complete && length) message += ' ' + text.searching;
  status.textContent = message;
  // Busy until the answer to what the box holds now is complete.
  list.setAttribute('aria-busy', complete && !pending ? 'false' : 'true');
  more.hidden = length <= showing;
  more.textContent = text.more.replace('%1', thousands(Math.max(0, Math.min(step, length - showing))));
}
function loaded(ids) {
  for (var i = 0; i < ids.length; ++i) if (!parts[Math.floor(ids[i] / head.partEntries)]) return false;
  return true;
}
// What is in memory is answered within the time of a keystroke (`quick` ms
// from the keystroke on): checked through and shown complete at once.
// Otherwise the first results as soon as they are certain; a count the pieces
// do not prove is made exact by checking every candidate, part after part, in
// slices that leave the page free for the next keystroke.
var quick = 30;
// Checks what is in memory through when the pace of its first few ms says it
// will be done within `quick` ms of the keystroke; otherwise the first results
// need not wait for that time to pass.
function checkQuickly(mine, began) {
  var c = mine.c, all = c.starts.length + c.rest.length, from = performance.now(), before = mine.s + mine.r;
  mine.check(Infinity, Math.min(began + quick, from + 4));
  if (mine.done()) return;
  var now = performance.now(), checked = mine.s + mine.r - before;
  if (checked > 0 && now + (now - from) * (all - mine.s - mine.r) / checked <= began + quick) {
    mine.check(Infinity, began + quick);
  }
}
function show(ticket, began) {
  var mine = results, first = Math.min(showing, firstShown);
  checkQuickly(mine, began);
  if (mine.done() && loaded(mine.ids(0, showing))) {
    render(true);
    prepare(ticket);
    return Promise.resolve();
  }
  return mine.advance(first, ticket).then(function () {
    return loadEntries(mine.ids(0, first));
  }).then(function () {
    if (ticket !== asked) return;
    if (showing <= first) return;
    render(false);
    prepare(ticket);
    // The first results painted before the others are fetched.
    return new Promise(function (done) { requestAnimationFrame(function () { setTimeout(done, 0); }); });
  }).then(function () {
    return mine.advance(showing, ticket);
  }).then(function () {
    return ticket === asked && loadEntries(mine.ids(0, showing));
  }).then(function () {
    if (ticket !== asked) return;
    var complete = mine.total() >= 0;
    render(complete);
    if (complete) return;
    var check = function () {
      if (ticket !== asked) return;
      mine.check(Infinity, performance.now() + quick);
      if (mine.done()) {
        loadEntries(mine.ids(0, showing)).then(function () { if (ticket === asked) render(true); });
        return;
      }
      var next = mine.unchecked(4096);
      if (loaded(next.slice(0, 1))) setTimeout(check, 0);
      else loadEntries(next).then(check);
    };
    check();
  });
}
// `typed`: when the keystroke came, before the frame that asks.
function search(query, typed) {
  var words = wordsOf(query), key = words.join(' ');
  var ticket = ++asked, began = typed || performance.now();
  showing = step;
  if (!words.length) {
    results = null;
    list.textContent = '';
    listed = '';
    list.setAttribute('aria-busy', 'false');
    status.textContent = '';
    more.hidden = true;
    return;
  }
  loadHead().then(function () {
    if (ticket !== asked) return;
    if (!head || head.version !== 2) {
      status.textContent = text.missing;
      list.setAttribute('aria-busy', 'false');
      return;
    }
    var known = answerOf(words), ready = known ? null : begun.get(key);
    var made = known ? Promise.resolve(new Results({words: words, exact: true, startsExact: true,
                                                    starts: known.good, rest: known.after}))
             : (ready ? ready.made : Promise.resolve(null)).then(function (r) {
                 return r || candidates(words).then(function (c) { return new Results(c); });
               });
    return made.then(function (r) {
      // Kept until checked through, also when the query has changed meanwhile.
      if (!r.done()) begin(key, Promise.resolve(r));
      if (ticket !== asked) return;
      results = r;
      return show(ticket, began);
    });
  });
}
var pending = false;
box.addEventListener('focus', function () { loadHead(); });
box.addEventListener('input', function (event) {
  list.setAttribute('aria-busy', 'true');
  if (pending) return;
  pending = true;
  var typed = Math.min(event.timeStamp, performance.now());
  requestAnimationFrame(function () {
    pending = false;
    if (box.value === current) { list.setAttribute('aria-busy', 'false'); return; }
    current = box.value;
    search(current, typed);
  });
});
more.addEventListener('click', function () {
  if (!results) return;
  showing += step;
  var ticket = asked;
  results.advance(showing, ticket).then(function () { return loadEntries(results.ids(0, showing)); }).then(function () {
    if (ticket !== asked) return;
    render(results.total() >= 0);
    var links = list.querySelectorAll('.name');
    if (links[showing - step]) links[showing - step].focus();
  });
});
function names() { return [].slice.call(list.querySelectorAll('a.name')); }
function clear() {
  box.value = '';
  current = '';
  search('');
  box.focus();
}
box.addEventListener('keydown', function (event) {
  // The first result, looked up only for the keys that use it.
  var top = event.key === 'ArrowDown' || event.key === 'Enter' ? list.querySelector('a.name') : null;
  if (event.key === 'ArrowDown' && top) { event.preventDefault(); top.focus(); }
  else if (event.key === 'Enter' && top) { event.preventDefault(); top.click(); }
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
