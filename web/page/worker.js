// worker.js - the conversions, off the page's own thread: the WebAssembly
// module (rktab.js, rktab.wasm) and one message per request. A request is
// {id, op, args}; the answer {id, ok, result} or {id, ok: false, error}.
'use strict';

importScripts('rktab.js');

const started = performance.now();
let rk = null;
const ready = createRktab().then((module) => {
  rk = module;
  postMessage({ type: 'ready', ms: performance.now() - started });
}, (error) => {
  postMessage({ type: 'failed', error: String(error) });
});

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

// Bytes into the module's memory for the while of f(pointer, size).
function withBytes(bytes, f) {
  const size = bytes.length;
  const pointer = rk._malloc(size + 1);
  if (pointer === 0) throw new Error('out of memory');
  try {
    rk.HEAPU8.set(bytes, pointer);
    rk.HEAPU8[pointer + size] = 0;
    return f(pointer, size);
  } finally {
    rk._free(pointer);
  }
}

function withString(text, f) {
  return withBytes(encoder.encode(text), (pointer) => f(pointer));
}

// What the last call left: its bytes (a copy) and its JSON.
function data() {
  const pointer = rk._rkw_data();
  const size = rk._rkw_data_size();
  return rk.HEAPU8.slice(pointer, pointer + size);
}
function info() {
  const pointer = rk._rkw_info();
  const size = rk._rkw_info_size();
  return JSON.parse(decoder.decode(rk.HEAPU8.subarray(pointer, pointer + size)));
}

// The start of each line of a text, for the view of a large one.
function lineStarts(text) {
  let count = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) ++count;
  const starts = new Uint32Array(count + 1);
  let n = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) starts[n++] = i + 1;
  starts[n] = text.length + 1;
  return starts;
}

function check(bytes, name, o) {
  withBytes(bytes, (p, size) => withString(name, (n) =>
    rk._rkw_check(p, size, n, o.builtins ? 1 : 0, o.encoding, 0, o.language)));
  return { bnt: data(), check: info() };
}

const ops = {
  // A file as the page opens it: its kind, its text for the editor, the
  // bytes that make the table while the text is left unchanged, the check.
  open(bytes, name, o) {
    const kind = withBytes(bytes, (p, size) => rk._rkw_kind(p, size));
    const result = { kind: ['table', 'text', 'tsv'][kind] };
    let base;
    if (kind === 0) {
      withBytes(bytes, (p, size) => withString(name, (n) => rk._rkw_show(p, size, n, o.standardCodes ? 1 : 0, o.language)));
      result.show = info();
      if (!result.show.ok) return result;
      base = data();
    } else if (kind === 1) {
      withBytes(bytes, (p, size) => rk._rkw_open_text(p, size));
      result.opened = info();
      result.text = decoder.decode(data()).replace(/\r+\n/g, '\n');
      base = bytes;
    } else {
      withBytes(bytes, (p, size) => withString(name, (n) => rk._rkw_import(p, size, n, o.language)));
      result.imported = info();
      base = data();
    }
    if (result.text === undefined) result.text = decoder.decode(base);
    result.base = base;
    // The check's diagnostics name the file, or for a binary or tab-separated
    // table the text that show or import would write.
    const dot = name.lastIndexOf('.');
    const textName = kind === 1 ? name : (dot > 0 ? name.slice(0, dot) : name) + '.txt';
    Object.assign(result, check(base, textName, o));
    if (result.text.length > o.largeAt) result.lines = lineStarts(result.text);
    return result;
  },

  check(bytes, name, o) {
    return check(bytes, name, o);
  },

  // The text for rkconv: Shift-JIS, CR LF.
  sjis(text) {
    withBytes(encoder.encode(text), (p, size) => rk._rkw_sjis_text(p, size));
    return { bytes: data(), info: info() };
  },

  // A binary table as rkconv -dx dumps it.
  dump(bytes, name) {
    withBytes(bytes, (p, size) => withString(name, (n) => rk._rkw_dump(p, size, n)));
    return { bytes: data(), info: info() };
  },

  exportTsv(bytes, o) {
    withBytes(bytes, (p, size) => rk._rkw_export(p, size, o.encoding, o.language));
    return { bytes: data(), info: info() };
  },

  typingTable(bytes, o) {
    withBytes(bytes, (p, size) => rk._rkw_typing_text(p, size, o.encoding, o.language));
    return info();
  },

  typingTsv(bytes) {
    withBytes(bytes, (p, size) => rk._rkw_typing_tsv(p, size));
    return info();
  },

  type(word, o) {
    const bytes = encoder.encode(word);
    withBytes(bytes, (p, size) => rk._rkw_type(p, size, o.language));
    return { text: decoder.decode(data()), info: info() };
  },

  ping() {
    return 'pong';
  },
};

onmessage = async (event) => {
  const { id, op, args } = event.data;
  await ready;
  try {
    if (!rk) throw new Error('the module did not load');
    const result = ops[op](...args);
    const transfer = [];
    for (const value of Object.values(result || {}))
      if (value instanceof Uint8Array || value instanceof Uint32Array) transfer.push(value.buffer);
    postMessage({ id, ok: true, result }, transfer);
  } catch (error) {
    postMessage({ id, ok: false, error: String(error && error.message || error) });
  }
};
