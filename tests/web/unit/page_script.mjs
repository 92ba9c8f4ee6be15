// Runs a page script (res/page/NAME.js) in a node:vm context of its own and
// hands out the functions and state inside it. A page script is one function
// expression that the page calls, so its functions are not reachable from
// outside: the copy run here gets one more statement at the end of the
// function's body that passes the named ones out. The file itself stays as
// the pages carry it.
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const pageFolder = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'res', 'page');

// An element that takes whatever the scripts do to elements when they start.
export function fakeElement(tag = 'div') {
  return {
    tagName: tag.toUpperCase(), style: {}, attributes: {}, children: [], listeners: {},
    setAttribute(name, value) { this.attributes[name] = String(value); },
    getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; },
    hasAttribute(name) { return name in this.attributes; },
    removeAttribute(name) { delete this.attributes[name]; },
    appendChild(child) { this.children.push(child); return child; },
    insertBefore(child) { this.children.unshift(child); return child; },
    addEventListener(type, listener) { this.listeners[type] = listener; },
    querySelector() { return null; },
    querySelectorAll() { return []; },
  };
}

// `globals`: what the script finds as globals besides the language's own
// (`window` is the global object); `args`: what the page passes it; `names`:
// the functions and variables to hand out.
export function loadPageScript(file, { globals = {}, args = [], names = [] }) {
  const source = readFileSync(join(pageFolder, file), 'utf8');
  const end = '\n})\n';
  if (!source.startsWith('(function (') || !source.endsWith(end)) {
    throw new Error(`${file} is no longer one function expression`);
  }
  let inside = null;
  const context = vm.createContext({
    ...globals,
    tavolinTestOut: (values) => { inside = values; },
  });
  context.window = context;
  const handOut = `tavolinTestOut({${names.map((name) => `${name}: ${name}`).join(', ')}});`;
  const run = vm.runInContext(source.slice(0, -end.length) + '\n' + handOut + end, context,
                              { filename: file });
  run(...args);
  if (!inside) throw new Error(`${file} returned before its end: its globals lack something`);
  return { ...inside, window: context };
}

// The filter and sort script on a page of one table without rows: enough for
// it to run to its end.
export function loadFilterSort(names) {
  const table = { tBodies: [], tHead: null, parentNode: fakeElement() };
  const root = { ...fakeElement(), querySelectorAll: () => [table] };
  const document = {
    readyState: 'loading',
    querySelector: (selector) => (selector === '.kelo' ? root : null),
    createElement: fakeElement,
  };
  return loadPageScript('filter-sort.js', {
    globals: { document, addEventListener() {} },
    args: [{ filter: 'Filter', filterLabel: 'Filter names', sort: 'Sort' }],
    names,
  });
}

// The search script on a page, before its box has the focus: nothing of the
// index is loaded.
export function loadSearch(names) {
  const root = fakeElement();
  const document = {
    head: fakeElement('head'),
    querySelector: (selector) => (selector === '.kelo' ? root : null),
    createElement: fakeElement,
  };
  const texts = { label: 'Search', placeholder: '', results: '', searching: '', none: '', all: '',
                  some: '', more: '', missing: '' };
  return loadPageScript('search.js',
                        { globals: { document }, args: [texts, 'index.search'], names });
}
