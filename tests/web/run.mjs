// run.mjs - the page in a real browser: headless Chromium (the system's, not
// a download) driven by playwright-core, the page served from the build's
// site folder by a server of this file's own on 127.0.0.1. Everything the
// page makes is compared byte for byte with what the native programs make
// of the same file. Prints one line per check, then "N passed, N failed".
//
//   node run.mjs --site DIR --bin DIR --examples DIR [--shared DIR] --out DIR --chromium PATH
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const site = path.resolve(args.site);
const rkconv = path.resolve(args.bin, 'rkconv');
const rktab = path.resolve(args.bin, 'rktab');
const examples = path.resolve(args.examples);
const shared = args.shared && fs.existsSync(args.shared) ? path.resolve(args.shared) : null;
const out = path.resolve(args.out);
fs.mkdirSync(out, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rktab-web-'));

let passed = 0;
let failed = 0;
// A test that cannot go on still ends with its count.
for (const event of ['uncaughtException', 'unhandledRejection']) {
  process.on(event, (error) => {
    console.log(`FAIL: the test stopped: ${error && error.stack || error}`);
    console.log(`${passed} passed, ${failed + 1} failed`);
    process.exit(1);
  });
}
function ok(name) {
  ++passed;
  console.log(`ok: ${name}`);
}
function fail(name, detail) {
  ++failed;
  console.log(`FAIL: ${name}: ${detail}`);
}
function check(name, good, detail) {
  if (good) ok(name);
  else fail(name, typeof detail === 'function' ? detail() : detail);
}
function note(text) {
  console.log(`# ${text}`);
}

// Where two byte strings first differ, for a failure's message.
function difference(a, b) {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i < n && a[i] === b[i]) ++i;
  return `sizes ${a.length} and ${b.length}, first difference at byte ${i}`;
}
function same(a, b) {
  return Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}

// A native program in dir, its stdout and stderr as bytes.
function native(program, argv, dir, lang) {
  const env = { ...process.env, LANG: lang || 'C.UTF-8', LC_ALL: '', LC_MESSAGES: '' };
  const r = spawnSync(program, argv, { cwd: dir, env, maxBuffer: 1 << 30 });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// A file of the tests' own in a folder of its own, as its name is given.
function place(name, bytes) {
  const dir = fs.mkdtempSync(path.join(work, 'f-'));
  fs.writeFileSync(path.join(dir, name), bytes);
  return dir;
}

// ---------------------------------------------------------------- the server

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
};
const server = http.createServer((request, response) => {
  let name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

// ---------------------------------------------------------------- the browser

const browser = await chromium.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});

async function openPage(locale) {
  const context = await browser.newContext({ locale, acceptDownloads: true, viewport: { width: 1280, height: 1000 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => fail(`no script error (${locale})`, error.message));
  const started = Date.now();
  await page.goto(base);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  const ms = Date.now() - started;
  const worker = await page.evaluate(() => window.rktabPage.readyMs);
  return { page, context, ms, worker };
}

// Opens a file as a user does, by the file button, and waits for the page
// to say that it is open (or that it could not open it).
async function openFile(page, file) {
  const before = await page.evaluate(() => window.rktabPage.opened);
  await page.setInputFiles('#file', file);
  await page.waitForFunction((n) => window.rktabPage.opened !== n, before, { timeout: 120000 });
}

async function save(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click(button)]);
  const file = await download.path();
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

async function setOption(page, id, on) {
  const checked = await page.isChecked(id);
  if (checked !== on) await page.click(id);
  await page.evaluate(() => window.rktabPage.settled());
}

async function diagnostics(page) {
  return page.$$eval('#diagnostic-list li', (items) => items.map((li) => li.dataset.text));
}

// The lines of a native run's stderr that are diagnostics of the file.
function diagnosticLines(stderr, name) {
  return stderr.toString('utf8').split('\n').filter((line) => line.startsWith(`${name}:`));
}

async function typed(page, word) {
  await page.fill('#keys', word);
  await page.evaluate(() => window.rktabPage.settled());
  return page.$eval('#kana', (o) => o.value);
}

const { page, context, ms: readyMs, worker: workerMs } = await openPage('en-US');
note(`page ready in ${readyMs} ms (the module ready in the worker after ${workerMs.toFixed(0)} ms)`);
check('the page starts in English for an English browser', (await page.getAttribute('html', 'lang')) === 'en', 'lang is not en');
await page.screenshot({ path: path.join(out, 'ready.png'), fullPage: true });

// ---------------------------------------------------------------- example texts

const exampleTexts = fs.readdirSync(examples).filter((f) => f.endsWith('.txt')).sort();
const exampleTables = [];
for (const name of exampleTexts) {
  const file = path.join(examples, name);
  const dir = place(name, fs.readFileSync(file));
  await openFile(page, path.join(dir, name));
  await setOption(page, '#keep-going', true);
  for (const builtins of [false, true]) {
    await setOption(page, '#builtins', builtins);
    const got = await save(page, '#save-bnt');
    const bnt = `${path.parse(name).name}${builtins ? '' : '-x'}.bnt`;
    native(rkconv, [builtins ? '-u' : '-ux', name, bnt], dir);
    const want = fs.readFileSync(path.join(dir, bnt));
    check(`${name}: the .bnt ${builtins ? 'with the built-ins (rkconv -u)' : '(rkconv -ux)'}`, same(got.bytes, want),
          () => difference(got.bytes, want));
    if (!builtins) exampleTables.push({ name: bnt, dir });
  }
  await setOption(page, '#builtins', false);
  await setOption(page, '#keep-going', false);

  // The text for rkconv: a Shift-JIS CR LF text comes back as it was.
  const sjis = await save(page, '#save-sjis');
  check(`${name}: the Shift-JIS text is the file`, same(sjis.bytes, fs.readFileSync(file)), () => difference(sjis.bytes, fs.readFileSync(file)));
  const tsv = await save(page, '#save-tsv');
  const want = native(rktab, ['export', name], dir).stdout;
  check(`${name}: the TSV (rktab export)`, same(tsv.bytes, want), () => difference(tsv.bytes, want));
}

// ---------------------------------------------------------------- example tables shown

for (const { name, dir } of exampleTables) {
  await openFile(page, path.join(dir, name));
  const text = await save(page, '#save-utf8');
  const want = native(rktab, ['show', name], dir).stdout;
  check(`${name}: the text (rktab show)`, same(text.bytes, want), () => difference(text.bytes, want));
  const bnt = await save(page, '#save-bnt');
  const table = fs.readFileSync(path.join(dir, name));
  check(`${name}: the .bnt made from the text shown is the table`, same(bnt.bytes, table), () => difference(bnt.bytes, table));
  const dump = await save(page, '#save-sjis');
  const wantDump = native(rkconv, ['-dx', name], dir).stdout;
  check(`${name}: the text for rkconv (rkconv -dx)`, same(dump.bytes, wantDump), () => difference(dump.bytes, wantDump));
}

// ---------------------------------------------------------------- typing

{
  const name = 'romaji.txt';
  const dir = place(name, fs.readFileSync(path.join(examples, name)));
  await openFile(page, path.join(dir, name));
  const words = ['kyouhaiitenkidesune', 'shimbun', 'kanji', 'kka', 'nn', 'xtsu', 'qqq', 'a,b.', 'ヴ'];
  const want = native(rktab, ['type', name, ...words], dir).stdout.toString('utf8').split('\n');
  for (const [i, word] of words.entries()) {
    const got = await typed(page, word);
    check(`typing ${word} with ${name} (rktab type)`, got === want[i], `${JSON.stringify(got)}, rktab type: ${JSON.stringify(want[i])}`);
    if (i === 0) await page.screenshot({ path: path.join(out, 'typing.png'), fullPage: true });
  }
  await page.fill('#keys', '');
}

// ---------------------------------------------------------------- the tables of the corpus

const largest = { name: null, size: 0 };
if (shared) {
  const texts = fs.readdirSync(shared).filter((f) => f.endsWith('.txt') && f !== 'README.md').sort();
  await setOption(page, '#keep-going', true);
  for (const name of texts) {
    const bytes = fs.readFileSync(path.join(shared, name));
    if (bytes.length > largest.size) Object.assign(largest, { name, size: bytes.length });
    const dir = place(name, bytes);
    await openFile(page, path.join(dir, name));
    for (const builtins of [false, true]) {
      await setOption(page, '#builtins', builtins);
      const got = await save(page, '#save-bnt');
      native(rkconv, [builtins ? '-u' : '-ux', name, 'out.bnt'], dir);
      const want = fs.readFileSync(path.join(dir, 'out.bnt'));
      check(`corpus ${name}: the .bnt (rkconv ${builtins ? '-u' : '-ux'})`, same(got.bytes, want), () => difference(got.bytes, want));
    }
    await setOption(page, '#builtins', false);
  }
  await setOption(page, '#keep-going', false);

  const tsvDir = path.join(shared, 'tsv');
  const tsvs = fs.existsSync(tsvDir) ? fs.readdirSync(tsvDir).filter((f) => /\.(tsv|txt)$/.test(f)).sort() : [];
  for (const name of tsvs) {
    const dir = place(name, fs.readFileSync(path.join(tsvDir, name)));
    const want = native(rktab, ['import', name], dir);
    if (want.status !== 0) {
      note(`corpus tsv/${name}: rktab import ends with status ${want.status}; the text is not compared`);
      continue;
    }
    await openFile(page, path.join(dir, name));
    const got = await save(page, '#save-utf8');
    check(`corpus tsv/${name}: the text (rktab import)`, same(got.bytes, want.stdout), () => difference(got.bytes, want.stdout));
    // typed by its own rules, as rktab type types a tab-separated table
    const word = 'kyouhaiitenkidesune';
    await page.check('#by-tsv');
    const kana = await typed(page, word);
    const typedNative = native(rktab, ['type', name, word], dir).stdout.toString('utf8').split('\n')[0];
    check(`corpus tsv/${name}: typing ${word} by its rules (rktab type)`, kana === typedNative,
          `${JSON.stringify(kana)}, rktab type: ${JSON.stringify(typedNative)}`);
    await page.fill('#keys', '');
  }
} else {
  note('no shared corpus beside the repository: its tables are not compared');
}

// A tab-separated table made of an example, imported as rktab imports it.
{
  const dir = place('romaji.txt', fs.readFileSync(path.join(examples, 'romaji.txt')));
  fs.writeFileSync(path.join(dir, 'romaji.tsv'), native(rktab, ['export', 'romaji.txt'], dir).stdout);
  await openFile(page, path.join(dir, 'romaji.tsv'));
  const got = await save(page, '#save-utf8');
  const want = native(rktab, ['import', 'romaji.tsv'], dir).stdout;
  check('romaji.tsv: the text (rktab import)', same(got.bytes, want), () => difference(got.bytes, want));
  await page.check('#by-tsv');
  const kana = await typed(page, 'kyouhaiitenkidesune');
  const typedNative = native(rktab, ['type', 'romaji.tsv', 'kyouhaiitenkidesune'], dir).stdout.toString('utf8').split('\n')[0];
  check('romaji.tsv: typing by its rules (rktab type)', kana === typedNative, `${kana} / ${typedNative}`);
  await page.fill('#keys', '');
}

// ---------------------------------------------------------------- diagnostics

const faulty = [
  '[Attribute]',
  'k = T',
  'あ = T',
  'q = X',
  '',
  '[Conversion]',
  'ka = か',
  'ki=き',
  'ka = カ',
  'vu = ゔ',
  'ku = く　ク',
  'ke /Z = け',
  '\tko = こ',
  '',
].join('\n');
const faultyDir = place('faulty.txt', faulty);
for (const [locale, lang] of [['en-US', 'C.UTF-8'], ['ja-JP', 'ja_JP.UTF-8']]) {
  const session = locale === 'en-US' ? { page } : await openPage(locale);
  const p = session.page;
  await openFile(p, path.join(faultyDir, 'faulty.txt'));
  const got = await diagnostics(p);
  const want = diagnosticLines(native(rktab, ['check', 'faulty.txt'], faultyDir, lang).stderr, 'faulty.txt');
  check(`the diagnostics of a faulty text, ${locale} (rktab check)`, want.length > 3 && JSON.stringify(got) === JSON.stringify(want),
        () => `page:\n${got.join('\n')}\nrktab check:\n${want.join('\n')}`);
  const focused = await p.evaluate(() => document.activeElement && document.activeElement.closest('li.error') !== null);
  check(`focus moves to the first error, ${locale}`, focused, 'the focus is elsewhere');
  check(`html lang follows the browser, ${locale}`, (await p.getAttribute('html', 'lang')) === locale.slice(0, 2), 'wrong lang');
  const bntRefused = await p.evaluate(() => { document.getElementById('save-bnt').click(); return document.getElementById('save-message').textContent; });
  check(`a text with errors is not saved as a table, ${locale}`, bntRefused.length > 0, 'no word of refusal');
  if (locale === 'en-US') {
    // A click on a diagnostic takes the cursor to its line.
    await p.click('#diagnostic-list li.error:nth-of-type(3) button');
    const line = await p.evaluate(() => {
      const area = document.getElementById('text');
      return area.value.slice(0, area.selectionStart).split('\n').length;
    });
    const wantLine = Number(await p.getAttribute('#diagnostic-list li.error:nth-of-type(3)', 'data-line'));
    check('a click on a diagnostic selects its line in the editor', line === wantLine, `line ${line}, wanted ${wantLine}`);
    await p.screenshot({ path: path.join(out, 'diagnostics.png'), fullPage: true });
    // Switched to Japanese, the same text's diagnostics are rktab's Japanese ones.
    await p.selectOption('#language', 'ja');
    await p.evaluate(() => window.rktabPage.settled());
    const ja = await diagnostics(p);
    const wantJa = diagnosticLines(native(rktab, ['check', 'faulty.txt'], faultyDir, 'ja_JP.UTF-8').stderr, 'faulty.txt');
    check('switched to Japanese: html lang and the diagnostics in Japanese', (await p.getAttribute('html', 'lang')) === 'ja' &&
          JSON.stringify(ja) === JSON.stringify(wantJa), () => ja.join('\n'));
    await p.screenshot({ path: path.join(out, 'japanese.png'), fullPage: true });
    await p.selectOption('#language', 'en');
    await p.evaluate(() => window.rktabPage.settled());
  } else {
    await session.context.close();
  }
}

// ---------------------------------------------------------------- dropped

{
  // A file dropped on the page opens as one chosen does.
  const bytes = Array.from(fs.readFileSync(path.join(examples, 'features.txt')));
  const before = await page.evaluate(() => window.rktabPage.opened);
  await page.evaluate((array) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(array)], 'dropped.txt'));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  await page.waitForFunction((n) => window.rktabPage.opened !== n, before);
  const name = await page.evaluate(() => window.rktabPage.table && window.rktabPage.table.name);
  check('a file dropped on the page opens', name === 'dropped.txt', `open: ${name}`);
}

// ---------------------------------------------------------------- a table show refuses

for (const [locale, lang] of [['en-US', 'C.UTF-8'], ['ja-JP', 'ja_JP.UTF-8']]) {
  const session = locale === 'en-US' ? { page } : await openPage(locale);
  const p = session.page;
  // 0x8790 and 0xED40 (NEC and IBM forms of ≒ and 纊) come back from UTF-8
  // as 0x81E0 and 0xFA5C: show refuses them, and shows them with the
  // standard codes when asked, with a warning for each entry.
  const text = Buffer.concat([Buffer.from('[Conversion]\r\nka = '), Buffer.from([0x87, 0x90]), Buffer.from('\r\nki = '),
                              Buffer.from([0xED, 0x40]), Buffer.from('\r\nku = '), Buffer.from([0x82, 0xAD]), Buffer.from('\r\n')]);
  const dir = place('nec.txt', text);
  native(rkconv, ['-ux', 'nec.txt', 'nec.bnt'], dir);
  await openFile(p, path.join(dir, 'nec.bnt'));
  const said = (await p.textContent('#alert')).split('\n');
  const want = native(rktab, ['show', 'nec.bnt'], dir, lang).stderr.toString('utf8').trim().split('\n').map((l) => l.replace(/^rktab: /, ''));
  check(`a table show refuses: the page says what rktab show says, ${locale}`, JSON.stringify(said) === JSON.stringify(want),
        () => `${said.join('\n')}\nrktab show:\n${want.join('\n')}`);
  const offered = await p.evaluate(() => !document.getElementById('standard').hidden && document.activeElement.id === 'show-standard');
  check(`the standard codes are offered, the focus on the choice, ${locale}`, offered, 'not offered');
  if (locale === 'en-US') await p.screenshot({ path: path.join(out, 'refused.png'), fullPage: true });
  const before = await p.evaluate(() => window.rktabPage.opened);
  await p.click('#show-standard');
  await p.waitForFunction((n) => window.rktabPage.opened !== n, before);
  const shown = await save(p, '#save-utf8');
  const standard = native(rktab, ['show', '--standard-codes', 'nec.bnt'], dir, lang);
  check(`shown with the standard codes (rktab show --standard-codes), ${locale}`, same(shown.bytes, standard.stdout),
        () => difference(shown.bytes, standard.stdout));
  const warnings = await p.$$eval('#diagnostic-list li.warning', (items) => items.map((li) => li.dataset.text));
  const wantWarnings = standard.stderr.toString('utf8').trim().split('\n');
  check(`each entry shown with standard codes is warned about as rktab show warns, ${locale}`,
        JSON.stringify(warnings) === JSON.stringify(wantWarnings), () => `${warnings.join('\n')}\nrktab show:\n${wantWarnings.join('\n')}`);
  if (locale !== 'en-US') await session.context.close();
}

// ---------------------------------------------------------------- keyboard and contrast

{
  await page.goto(base);
  await page.waitForSelector('body[data-ready="true"]');
  await openFile(page, path.join(faultyDir, 'faulty.txt'));
  await page.focus('.skip');
  const reached = new Set();
  for (let i = 0; i < 60; ++i) {
    await page.keyboard.press('Tab');
    const id = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    reached.add(id);
  }
  const wanted = ['language', 'choose', 'builtins', 'keep-going', 'text', 'keys', 'save-bnt', 'save-utf8', 'save-sjis', 'save-tsv', 'BUTTON'];
  const missing = wanted.filter((id) => !reached.has(id));
  check('every control is reached by the keyboard', missing.length === 0, `not reached: ${missing.join(', ')}`);

  const ratios = await page.evaluate(() => {
    const rgb = (s) => s.match(/[\d.]+/g).slice(0, 3).map(Number);
    const lum = (c) => {
      const [r, g, b] = c.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const background = (e) => {
      for (; e; e = e.parentElement) {
        const c = getComputedStyle(e).backgroundColor;
        if (c && !c.endsWith(', 0)') && c !== 'transparent') return c;
      }
      return 'rgb(255, 255, 255)';
    };
    const out = {};
    for (const selector of ['h1', 'header p', '#status', '#choose', '#diagnostic-list li.error button', '#diagnostic-list li.warning button',
                            '.note', 'textarea', '.gutter', '.gutter .mark.error', 'label[for="builtins"]']) {
      const e = document.querySelector(selector);
      if (!e) continue;
      const a = lum(rgb(getComputedStyle(e).color));
      const b = lum(rgb(background(e)));
      out[selector] = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    }
    return out;
  });
  const low = Object.entries(ratios).filter(([, r]) => r < 4.5);
  check('text contrast is at least 4.5:1', low.length === 0 && Object.keys(ratios).length >= 8,
        () => low.map(([s, r]) => `${s} ${r.toFixed(2)}`).join(', ') || JSON.stringify(ratios));
}

// ---------------------------------------------------------------- a large table

{
  // About 20 MB: the example's table, then conversion lines past the limit.
  const head = fs.readFileSync(path.join(examples, 'romaji.txt'));
  const lines = [];
  let size = head.length;
  for (let i = 0; size < 20 * 1024 * 1024; ++i) {
    const line = `zz${i.toString(36)} = ka\r\n`;
    lines.push(line);
    size += line.length;
  }
  const dir = place('large.txt', Buffer.concat([head, Buffer.from(lines.join(''))]));
  const file = path.join(dir, 'large.txt');
  await page.evaluate(() => {
    // the page's own clock: the longest wait between two ticks
    window.longestGap = 0;
    let last = performance.now();
    window.ticker = setInterval(() => {
      const now = performance.now();
      window.longestGap = Math.max(window.longestGap, now - last);
      last = now;
    }, 20);
  });
  const started = Date.now();
  await page.setInputFiles('#file', file);
  // While the worker works, the page answers.
  const during = await page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(performance.now()), 50)));
  await page.waitForFunction(() => window.rktabPage.table && window.rktabPage.table.large, null, { timeout: 120000 });
  const openMs = Date.now() - started;
  const answer = await page.evaluate(() => window.rktabPage.ping());
  const gap = await page.evaluate(() => { clearInterval(window.ticker); return window.longestGap; });
  note(`a ${(size / 1024 / 1024).toFixed(1)} MB table opened in ${openMs} ms; the page's longest wait ${gap.toFixed(0)} ms`);
  check('a 20 MB table: the worker answers and the page stays responsive', answer === 'pong' && during > 0 && gap < 1000,
        `longest wait ${gap.toFixed(0)} ms`);
  const view = await page.evaluate(() => ({
    textarea: document.getElementById('editor').hidden,
    viewer: !document.getElementById('viewer').hidden,
    rows: document.querySelectorAll('#viewer .row').length,
    note: document.getElementById('file-note').textContent,
  }));
  check('a 20 MB table opens in the view of large tables, not in one text control, and says so',
        view.textarea && view.viewer && view.rows > 0 && view.rows < 200 && /large/.test(view.note), JSON.stringify(view));
  await page.$eval('#viewer', (v) => { v.scrollTop = v.scrollHeight; });
  await page.waitForTimeout(100);
  const lastRow = await page.$$eval('#viewer .row .line', (rows) => rows.map((r) => r.textContent).filter(Boolean).pop());
  check('the view scrolls to the last line', lastRow === lines[lines.length - 1].trim(), `${lastRow}`);
  await page.screenshot({ path: path.join(out, 'large.png'), fullPage: true });
  const bnt = await (async () => { await setOption(page, '#keep-going', true); return save(page, '#save-bnt'); })();
  native(rkconv, ['-ux', 'large.txt', 'large.bnt'], dir);
  const want = fs.readFileSync(path.join(dir, 'large.bnt'));
  check('a 20 MB table: the .bnt (rkconv -ux)', same(bnt.bytes, want), () => difference(bnt.bytes, want));
  await setOption(page, '#keep-going', false);
}

// ---------------------------------------------------------------- figures

if (largest.name) {
  const bytes = fs.readFileSync(path.join(shared, largest.name));
  const ms = await page.evaluate(async (array) => {
    const data = new Uint8Array(array);
    const times = [];
    for (let i = 0; i < 5; ++i) {
      const started = performance.now();
      await window.rktabPage.call('check', data.slice(), 'x.txt', { builtins: false, encoding: -1, language: 0 });
      times.push(performance.now() - started);
    }
    return Math.min(...times);
  }, Array.from(bytes));
  const dir = place(largest.name, bytes);
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const started = process.hrtime.bigint();
    native(rkconv, ['-ux', largest.name, 'o.bnt'], dir);
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  const buildTimes = [];
  for (let i = 0; i < 5; ++i) {
    const started = process.hrtime.bigint();
    native(rktab, ['build', '--keep-going', largest.name, '-o', 'p.bnt'], dir);
    buildTimes.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  note(`the largest shared table, ${largest.name} (${bytes.length} bytes): in the page ${ms.toFixed(1)} ms (check and table, ` +
       `through the worker); natively rkconv -ux ${Math.min(...times).toFixed(1)} ms, rktab build ${Math.min(...buildTimes).toFixed(1)} ms (whole processes)`);
}
const wasm = fs.statSync(path.join(site, 'rktab.wasm')).size;
note(`module: rktab.wasm ${wasm} bytes, rktab.js ${fs.statSync(path.join(site, 'rktab.js')).size} bytes`);
note(`screenshots in ${out}`);

await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
