// app.js - the page: a file opened, its text in an editor (or, for a large
// one, a view that shows a screenful of lines at a time), the diagnostics
// listed and marked at their lines, typing, and the files to save. Every
// conversion runs in the worker (worker.js), so that the page never waits on
// one; the texts come from the catalogues (messages.json).
'use strict';

const $ = (id) => document.getElementById(id);
// A text longer than this (in characters) opens in the view of large tables.
const LARGE = 2 * 1024 * 1024;
const encoder = new TextEncoder();

let messages = null;
let language = 'en';
// The open table: its name and kind, the text, the bytes that make the table
// while the text is left unchanged, and what the last check found.
let table = null;

// ---------------------------------------------------------------- texts

// printf as the catalogue's texts use it: %s, %d, %ld, %lu, %X with a width
// and a 0 flag, and %%.
function format(text, args) {
  let i = 0;
  return text.replace(/%(%|(0?)(\d*)(?:l|ll|z)?([diusxX]))/g, (all, whole, zero, width, conversion) => {
    if (whole === '%') return '%';
    const value = args[i++];
    let s = conversion === 'x' ? Number(value).toString(16)
          : conversion === 'X' ? Number(value).toString(16).toUpperCase()
          : String(value);
    if (width) s = s.padStart(Number(width), zero ? '0' : ' ');
    return s;
  });
}

function t(name, ...args) {
  const text = (messages[language] && messages[language][name]) || messages.en[name] || name;
  return format(text, args);
}

// A message of rktab as it prints it: "rktab: " and the line end left out.
function plain(message) {
  return message.replace(/^rktab: /, '').replace(/\n$/, '');
}

function chooseLanguage() {
  const saved = localStorage.getItem('rktab-language');
  if (saved === 'ja' || saved === 'en') return saved;
  const wanted = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || 'en'];
  for (const l of wanted) {
    if (/^ja\b/i.test(l)) return 'ja';
    if (/^en\b/i.test(l)) return 'en';
  }
  return 'en';
}

function applyTexts() {
  document.documentElement.lang = language;
  document.title = t('WEB_TITLE');
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
  $('language').value = language;
}

// ---------------------------------------------------------------- status

function say(text) {
  $('status').textContent = text;
}
function warn(text) {
  $('alert').textContent = text;
}

// ---------------------------------------------------------------- the worker

const worker = new Worker('worker.js');
let nextId = 1;
const pending = new Map();
let readyResolve;
const ready = new Promise((resolve) => { readyResolve = resolve; });

worker.onmessage = (event) => {
  const m = event.data;
  if (m.type === 'ready') {
    readyResolve(m.ms);
    return;
  }
  if (m.type === 'failed') {
    warn(t('WEB_LOAD_FAILED', m.error));
    return;
  }
  const p = pending.get(m.id);
  pending.delete(m.id);
  if (m.ok) p.resolve(m.result);
  else p.reject(new Error(m.error));
};
worker.onerror = (event) => {
  if (messages) warn(t('WEB_LOAD_FAILED', event.message || 'worker.js'));
};

function call(op, ...args) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, op, args });
  });
}

function options(extra) {
  return Object.assign({
    builtins: $('builtins').checked,
    encoding: -1,
    language: language === 'ja' ? 1 : 0,
    largeAt: LARGE,
  }, extra || {});
}

// ---------------------------------------------------------------- names

function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}
// The name the text of a binary or tab-separated table goes by in its
// diagnostics: what rktab show or import would write it as.
function textName(name, kind) {
  return kind === 'text' ? name : baseName(name) + '.txt';
}

// ---------------------------------------------------------------- the text

function currentText() {
  if (!table) return '';
  if (!table.large && table.edited) table.text = $('text').value;
  return table.text;
}

// The bytes the table is made from: the file's own (or what show or import
// made of it) while the text is left as it opened, else the text as edited.
function source() {
  if (!table.edited) return { bytes: table.base, encoding: -1 };
  return { bytes: encoder.encode(currentText()), encoding: 0 };
}

function lineHeight(element) {
  return parseFloat(getComputedStyle(element).lineHeight) || 20;
}

// The gutter of the editor: the line numbers, those with a finding marked.
function renderGutter() {
  const text = $('text').value;
  let count = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) ++count;
  const marks = table ? table.marks : new Map();
  const parts = [];
  for (let n = 1; n <= count; ++n) {
    const mark = marks.get(n);
    parts.push(mark ? `<span class="mark ${mark}">${n}</span>` : String(n));
  }
  $('gutter').innerHTML = parts.join('\n') + '\n';
  $('gutter').scrollTop = $('text').scrollTop;
}

function lineStart(text, line) {
  let pos = 0;
  for (let n = 1; n < line && pos !== -1; ++n) {
    pos = text.indexOf('\n', pos);
    if (pos !== -1) ++pos;
  }
  return pos === -1 ? text.length : pos;
}

function goToLine(line) {
  if (!table) return;
  if (table.large) {
    const viewer = $('viewer');
    table.current = line;
    const { room, most } = viewerRoom();
    const first = Math.max(0, line - 1 - Math.floor(room / 3));
    viewer.scrollTop = most > 0 ? (Math.min(first, table.lines.length - 1 - room) / Math.max(1, table.lines.length - 1 - room)) * most : 0;
    renderViewer();
    viewer.focus();
    return;
  }
  const area = $('text');
  const text = area.value;
  const start = lineStart(text, line);
  let end = text.indexOf('\n', start);
  if (end === -1) end = text.length;
  area.focus();
  area.setSelectionRange(start, end);
  area.scrollTop = Math.max(0, (line - 1) * lineHeight(area) - area.clientHeight / 3);
  $('gutter').scrollTop = area.scrollTop;
}

// The view of a large table: a tall empty block for the scroll bar, and the
// rows in sight made as it scrolls.
function viewerRoom() {
  const viewer = $('viewer');
  return { room: Math.floor(viewer.clientHeight / table.row), most: viewer.scrollHeight - viewer.clientHeight };
}

function renderViewer() {
  const viewer = $('viewer');
  const rows = viewer.querySelector('.rows');
  const starts = table.lines;
  const total = starts.length - 1;
  // The scroll bar's place gives the first row, so that its end is the
  // table's end however many lines the table has.
  const { room, most } = viewerRoom();
  const first = most > 0 ? Math.round((viewer.scrollTop / most) * Math.max(0, total - room)) : 0;
  const count = room + 2;
  const text = table.text;
  const digits = String(total).length;
  const made = [];
  for (let i = Math.max(0, first); i < Math.min(total, first + count); ++i) {
    const row = document.createElement('div');
    row.className = 'row';
    const n = document.createElement('span');
    n.className = 'number';
    const mark = table.marks.get(i + 1);
    if (mark) n.classList.add('mark', mark);
    if (table.current === i + 1) row.classList.add('current');
    n.textContent = String(i + 1).padStart(digits, ' ');
    const line = document.createElement('span');
    line.className = 'line';
    line.textContent = text.slice(starts[i], starts[i + 1] - 1);
    row.append(n, line);
    made.push(row);
  }
  rows.replaceChildren(...made);
  rows.style.top = `${viewer.scrollTop}px`;
}

function showText() {
  const editor = $('editor');
  const viewer = $('viewer');
  if (table.large) {
    editor.hidden = true;
    $('text').value = '';
    viewer.hidden = false;
    table.row = lineHeight(viewer);
    const total = table.lines.length - 1;
    // Browsers cap the height of an element: a table of millions of lines
    // scrolls in steps of more than a line.
    const tallest = 8e6;
    const height = Math.min(total * table.row, tallest);
    viewer.querySelector('.spacer').style.height = `${height + table.row}px`;
    viewer.scrollTop = 0;
    renderViewer();
  } else {
    viewer.hidden = true;
    editor.hidden = false;
    $('text').value = table.text;
    $('text').scrollTop = 0;
    renderGutter();
  }
}

// ---------------------------------------------------------------- findings

function severityWord(severity) {
  return t(severity === 'error' ? 'RKT_SEVERITY_ERROR' : severity === 'warning' ? 'RKT_SEVERITY_WARNING' : 'RKT_SEVERITY_NOTE');
}

function diagnosticItem(d, clickable) {
  const item = document.createElement('li');
  item.className = d.severity;
  item.dataset.text = d.text;
  item.dataset.line = d.line;
  const where = d.line > 0 ? (d.column > 0 ? t('WEB_AT', d.line, d.column) : t('WEB_AT_LINE', d.line)) : t('WEB_WHOLE_FILE');
  const label = `${where}: ${severityWord(d.severity)}: ${d.message}`;
  if (clickable && d.line > 0) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('click', () => goToLine(d.line));
    item.append(button);
  } else {
    item.textContent = label;
  }
  return item;
}

function renderFindings() {
  const check = table.check;
  const list = $('diagnostic-list');
  const items = check.diagnostics.map((d) => diagnosticItem(d, true));
  // What import said of the tab-separated file: its lines, not the text's;
  // and what show said of the entries it showed with standard codes.
  if (table.imported) for (const d of table.imported.warnings) items.push(diagnosticItem(d, false));
  if (table.shown && table.shown.standard > 0) {
    for (const line of table.shown.said) {
      const item = document.createElement('li');
      item.className = 'warning';
      item.dataset.text = line;
      item.textContent = plain(line);
      items.push(item);
    }
  }
  list.replaceChildren(...items);
  const more = check.more + (table.imported ? table.imported.more : 0);
  $('more').textContent = more > 0 ? t('WEB_MORE', more) : '';
  $('count').textContent = items.length === 0 ? t('WEB_NO_DIAGNOSTICS') : t('WEB_COUNT', check.errors, check.warnings);
  table.marks = new Map();
  for (const d of check.diagnostics) {
    if (d.line <= 0 || d.severity === 'note') continue;
    const was = table.marks.get(d.line);
    if (was !== 'error') table.marks.set(d.line, d.severity);
  }
  if (table.large) renderViewer();
  else renderGutter();
}

function focusFirstError() {
  const first = $('diagnostic-list').querySelector('li.error button');
  if (first) first.focus();
}

async function recheck() {
  if (!table) return;
  const opened = table;
  const { bytes, encoding } = source();
  const result = await call('check', bytes, textName(table.name, table.kind), options({ encoding }));
  if (table !== opened) return;
  table.check = result.check;
  table.bnt = result.bnt;
  table.typing = null;
  renderFindings();
  typeNow();
}

// ---------------------------------------------------------------- opening

function openedNote() {
  const notes = [];
  if (table.kind === 'table') notes.push(t('WEB_OPENED_TABLE', table.name));
  else if (table.kind === 'text')
    notes.push(t('WEB_OPENED_TEXT', table.name, table.opened.encoding === 'utf-8' ? 'UTF-8' : 'Shift-JIS'));
  else {
    const im = table.imported;
    notes.push(t('WEB_OPENED_TSV', table.name, im.rules, im.written, im.attribute_rules, im.left_out));
  }
  if (table.shown && table.shown.standard > 0) notes.push(t('WEB_SHOWN_STANDARD', table.shown.standard));
  else if (table.shown && table.shown.said.length > 0) notes.push(...table.shown.said.map(plain));
  if (table.opened && table.opened.faults.length > 0)
    notes.push(t('WEB_TEXT_FAULTS', table.opened.faults.length, table.opened.faults[0][0]));
  if (table.large) notes.push(t('WEB_LARGE', size(table.bytes), table.lines.length - 1));
  return notes;
}

function size(bytes) {
  return bytes >= 1024 * 1024 ? `${(bytes / 1024 / 1024).toFixed(1)} MB` : `${Math.ceil(bytes / 1024)} KB`;
}

async function openFile(file, standardCodes) {
  if (!file) return;
  try {
    await openGiven(file, standardCodes);
  } finally {
    window.rktabPage.opened++;
  }
}

// A binary table show refused, that the standard codes would show.
let refused = null;

async function openGiven(file, standardCodes) {
  warn('');
  refused = null;
  $('standard').hidden = true;
  $('save-message').textContent = '';
  say(t('WEB_WORKING', file.name));
  const bytes = new Uint8Array(await file.arrayBuffer());
  const kept = bytes.slice();
  let result;
  try {
    result = await call('open', bytes, file.name, options({ standardCodes: standardCodes === true }));
  } catch (error) {
    warn(`${t('WEB_NOT_OPENED', file.name)} ${error.message}`);
    say('');
    return;
  }
  if (result.show && !result.show.ok) {
    warn(result.show.said.map(plain).join('\n'));
    say(t('WEB_NOT_OPENED', file.name));
    // As rktab show --standard-codes: the user's choice, with a warning for
    // each entry changed.
    if (result.show.standard_codes) {
      refused = file;
      $('standard').hidden = false;
      $('show-standard').focus();
    }
    return;
  }
  table = {
    name: file.name,
    kind: result.kind,
    bytes: bytes.length,
    base: result.base,
    text: result.text,
    lines: result.lines || null,
    large: result.lines !== undefined && result.lines !== null,
    edited: false,
    check: result.check,
    bnt: result.bnt,
    imported: result.imported || null,
    opened: result.opened || null,
    shown: result.show || null,
    tsv: result.kind === 'tsv' ? kept : null,
    file: result.kind === 'table' ? kept : null,
    marks: new Map(),
    typing: null,
    current: 0,
  };
  $('typed-by').hidden = table.kind !== 'tsv';
  $('by-table').checked = true;
  for (const id of ['save-bnt', 'save-utf8', 'save-sjis', 'save-tsv']) $(id).disabled = false;
  $('file-note').textContent = openedNote().join(' ');
  showText();
  renderFindings();
  say(`${openedNote()[0]} ${$('count').textContent}`);
  typeNow();
  focusFirstError();
}

// ---------------------------------------------------------------- typing

let typeSerial = 0;
async function typeNow() {
  const serial = ++typeSerial;
  const keys = $('keys').value;
  if (!table) {
    $('kana').value = '';
    return;
  }
  const byTsv = table.kind === 'tsv' && $('by-tsv').checked;
  const wanted = byTsv ? 'tsv' : 'table';
  if (table.typing !== wanted) {
    if (byTsv) await call('typingTsv', table.tsv);
    else {
      const { bytes, encoding } = source();
      await call('typingTable', bytes, options({ encoding }));
    }
    table.typing = wanted;
  }
  const result = await call('type', keys, options());
  if (serial !== typeSerial) return;
  $('kana').value = result.text;
  $('type-message').textContent = result.info.ok ? '' : plain(result.info.message);
}

// ---------------------------------------------------------------- saving

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  $('save-message').textContent = '';
  say(t('WEB_SAVED', name, bytes.length));
}

function refuse(text) {
  $('save-message').textContent = text;
  say(text);
}

async function saveBnt() {
  if (!table) return refuse(t('WEB_NOTHING_OPEN'));
  if (!table.check.table) return refuse(t('WEB_NO_TABLE'));
  if (table.check.errors > 0 && !$('keep-going').checked) return refuse(t('WEB_BNT_ERRORS'));
  download(table.bnt, `${baseName(table.name)}.bnt`, 'application/octet-stream');
}

function saveUtf8() {
  if (!table) return refuse(t('WEB_NOTHING_OPEN'));
  download(encoder.encode(currentText()), `${baseName(table.name)}.txt`, 'text/plain;charset=utf-8');
}

async function saveSjis() {
  if (!table) return refuse(t('WEB_NOTHING_OPEN'));
  // A binary table left unchanged: rkconv -dx's own text of it.
  if (table.kind === 'table' && !table.edited) {
    const dumped = await call('dump', table.file, table.name);
    if (dumped.info.ok) return download(dumped.bytes, `${baseName(table.name)}-sjis.txt`, 'text/plain;charset=shift_jis');
  }
  const result = await call('sjis', currentText());
  if (!result.info.ok) return refuse(t('WEB_SJIS_FAULT', result.info.line, result.info.column, result.info.code));
  download(result.bytes, `${baseName(table.name)}-sjis.txt`, 'text/plain;charset=shift_jis');
}

async function saveTsv() {
  if (!table) return refuse(t('WEB_NOTHING_OPEN'));
  const { bytes, encoding } = source();
  const result = await call('exportTsv', bytes, options({ encoding }));
  if (!result.info.ok) return refuse(t('WEB_EXPORT_ERRORS'));
  download(result.bytes, `${baseName(table.name)}.tsv`, 'text/tab-separated-values;charset=utf-8');
}

// ---------------------------------------------------------------- start

let editTimer = 0;

function wire() {
  $('language').addEventListener('change', async () => {
    language = $('language').value;
    localStorage.setItem('rktab-language', language);
    applyTexts();
    if (!table) {
      say(t('WEB_READY'));
      return;
    }
    if (table.kind === 'tsv') {
      // import's warnings, in the language now chosen
      const again = await call('open', table.tsv.slice(), table.name, options());
      table.imported = again.imported;
    }
    if (table.kind === 'table' && table.shown && table.shown.standard > 0) {
      // show's warnings, in the language now chosen
      const again = await call('open', table.file.slice(), table.name, options({ standardCodes: true }));
      table.shown = again.show;
    }
    $('file-note').textContent = openedNote().join(' ');
    $('save-message').textContent = '';
    warn('');
    await recheck();
    say(`${openedNote()[0]} ${$('count').textContent}`);
  });
  $('choose').addEventListener('click', () => $('file').click());
  $('show-standard').addEventListener('click', () => openFile(refused, true));
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    $('file').value = '';
    openFile(file);
  });
  // A file dropped anywhere on the page opens; the drop zone shows it.
  const drop = $('drop');
  document.body.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  document.body.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.body.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    openFile(event.dataTransfer.files[0]);
  });
  const area = $('text');
  area.addEventListener('scroll', () => { $('gutter').scrollTop = area.scrollTop; });
  area.addEventListener('input', () => {
    if (!table) return;
    table.edited = true;
    table.typing = null;
    renderGutter();
    clearTimeout(editTimer);
    editTimer = setTimeout(() => {
      editTimer = 0;
      recheck();
    }, 300);
  });
  $('viewer').addEventListener('scroll', () => { if (table && table.large) renderViewer(); });
  $('builtins').addEventListener('change', recheck);
  $('keys').addEventListener('input', typeNow);
  $('by-table').addEventListener('change', typeNow);
  $('by-tsv').addEventListener('change', typeNow);
  $('save-bnt').addEventListener('click', saveBnt);
  $('save-utf8').addEventListener('click', saveUtf8);
  $('save-sjis').addEventListener('click', saveSjis);
  $('save-tsv').addEventListener('click', saveTsv);
}

async function start() {
  if (location.protocol === 'file:') {
    $('served').hidden = false;
    return;
  }
  try {
    const response = await fetch('messages.json');
    messages = await response.json();
  } catch (error) {
    $('served').hidden = false;
    return;
  }
  language = chooseLanguage();
  applyTexts();
  say(t('WEB_LOADING'));
  wire();
  const ms = await ready;
  window.rktabPage.readyMs = ms;
  say(t('WEB_READY'));
  document.body.dataset.ready = 'true';
}

// For the tests: the open table, how many files were opened, a round trip
// through the worker, and a promise of the moment when nothing is left to do.
window.rktabPage = {
  get table() { return table; },
  opened: 0,
  readyMs: null,
  call,
  ping: () => call('ping'),
  async settled() {
    do {
      await new Promise((resolve) => setTimeout(resolve, editTimer ? 350 : 0));
      await call('ping');
      await new Promise((resolve) => setTimeout(resolve, 0));
    } while (pending.size > 0);
  },
};

start();
