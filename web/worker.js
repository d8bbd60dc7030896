// The page's worker: Python programs run here, off the page's thread, by Pyodide (served from
// the page's own pyodide/ folder), with the unit compiled for the worker (umo-worker.js) under
// the `umo` module: the installed module's Python layer and its catalogue (python/umo/) over
// the page's core (umo/_umo.py, web/umo_core.py), run by page_run.py. The page starts the
// worker when a Python program first runs.
//
// From the page:   {type: 'run', code, pace, record, control, interrupt}
//                    control: a SharedArrayBuffer the page writes Stop and keys into (the
//                    layout is Control below); interrupt: Pyodide's interrupt buffer. Both are
//                    null where the page is not cross-origin isolated: then a wait spins on the
//                    clock and Stop ends the worker itself.
// To the page:     {type: 'loaded', milliseconds, pictureHeader}  Pyodide and the unit ready
//                  {type: 'failed', error}          they could not be loaded
//                  {type: 'frame', rgba, width, height, screen}  the canvas's picture and the
//                    screen memory it shows
//                  {type: 'output', text}           lines printed, several at once
//                  {type: 'keyRead', waiting}
//                  {type: 'done', result, code, traceback, line, screen, gif}
//                    gif: the run's recording, if it was recorded
//                    result: 'ended', 'stopped', 'break' or 'error'
'use strict';

// The control block's 32-bit words.
const Control = {
  signal: 0,   // bumped (and notified) whenever the page writes Stop or a key
  stop: 1,     // 1 once Stop is pressed
  written: 2,  // keys written so far
  read: 3,     // keys taken so far
  ring: 4,     // the keys, Control.size of them, each a character code or 256 (a break)
  size: 64,
};

const started = performance.now();
self.importScripts('pyodide/pyodide.js', 'umo-worker.js');

let control = null;  // Int32Array over the page's control block, or null
let pyodide = null;
let unit = null;      // the unit's module
let pending = [];     // output lines not yet posted
let lastPost = 0;
let shownHandle = 0;  // the program's unit, whose frames the page shows

const screenOf = (handle) => {
  const at = unit._umo_unit_screen(handle);
  return unit.HEAPU8.slice(at, at + 16384);
};

// What the program writes to standard output and error, in lines; the line begun and not yet
// ended goes with the rest when the run ends.
const decoder = new TextDecoder();
let partial = '';
function written(bytes) {
  const lines = (partial + decoder.decode(bytes, {stream: true})).split('\n');
  partial = lines.pop();
  if (lines.length) {
    for (const line of lines) pending.push(line);
    flushOutput(false);
  }
  return bytes.length;
}

// Output goes to the page at most every 50 ms: a program that prints on every turn would
// otherwise flood the page's thread with messages and delay Stop.
function flushOutput(force) {
  const now = performance.now();
  if (force && partial) {
    pending.push(partial);
    partial = '';
  }
  if (!pending.length || (!force && now - lastPost < 50)) return;
  self.postMessage({type: 'output', text: pending.join('\n')});
  pending = [];
  lastPost = now;
}

function stopRequested() {
  return control !== null && Atomics.load(control, Control.stop) !== 0;
}

// Blocks the worker for this long, waking early for Stop. Without a control block there is
// nothing to wake for, and the worker spins on the clock (Stop ends the worker).
function sleep(milliseconds) {
  flushOutput(false);
  const end = performance.now() + milliseconds;
  if (control === null) {
    while (performance.now() < end) {
    }
    return;
  }
  for (;;) {
    if (stopRequested()) return;
    const left = end - performance.now();
    if (left <= 0) return;
    const signal = Atomics.load(control, Control.signal);
    Atomics.wait(control, Control.signal, signal, left);
  }
}

// What the unit's display asks of the page (platform/display_browser.h).
const page = {
  show(rgba, width, height) {
    const copy = rgba.slice();
    const screen = screenOf(shownHandle);
    self.postMessage({type: 'frame', rgba: copy.buffer, width, height, screen: screen.buffer},
                     [copy.buffer, screen.buffer]);
  },
  takeKey() {
    if (control === null) return -1;
    const read = Atomics.load(control, Control.read);
    if (read === Atomics.load(control, Control.written)) return -1;
    const key = Atomics.load(control, Control.ring + (read % Control.size));
    Atomics.store(control, Control.read, read + 1);
    return key;
  },
  stopRequested,
  keyRead(waiting) {
    flushOutput(true);
    self.postMessage({type: 'keyRead', waiting});
  },
  sleep,
};

// The bridge the `umo` module calls (as the module `_umo_page`).
function bridge(module) {
  const heap = () => module.HEAPU8;
  const scratch = module._malloc(64);
  let block = 0;
  let blockSize = 0;
  const ints = new Int32Array(8);
  const rows = {};
  for (let row = 0; row < module._umo_operation_count(); row++) {
    rows[module.UTF8ToString(module._umo_operation_name(row))] =
        [row, module.UTF8ToString(module._umo_operation_kinds(row))];
  }
  const bytesOut = (at, n) => heap().slice(at, at + n);
  // Bytes from Python (a bytes object's proxy) into the program's memory for one call.
  const withBytes = (data, call) => {
    const bytes = data.toJs();
    data.destroy();
    const at = module._malloc(Math.max(1, bytes.length));
    heap().set(bytes, at);
    try {
      return call(at, bytes.length);
    } finally {
      module._free(at);
    }
  };
  const withText = (text, call) => {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    try {
      return call(at);
    } finally {
      module._free(at);
    }
  };
  return {
    version: () => module.UTF8ToString(module._umo_version()),
    operations: () => JSON.stringify(rows),
    last_error: () => module.UTF8ToString(module._umo_last_error()),
    keys: (handle, data) => withBytes(data, (at, n) => module._umo_unit_keys(handle, at, n)),
    pattern(handle, data) {
      if (data === undefined || data === null) return module._umo_unit_pattern(handle, 0);
      return withBytes(data, (at) => module._umo_unit_pattern(handle, at));
    },
    state(handle) {
      const at = module._umo_unit_state(handle);
      const words = Array.from(new Int32Array(heap().buffer, at, 24));
      return [words, bytesOut(module._umo_unit_state_bytes(handle), 8 + 256 + 43)];
    },
    adapter: (handle) => new Int32Array(heap().buffer, module._umo_unit_adapter(handle), 21).slice(),
    record: (handle, size, hold) =>
        withText(size, (at) => module._umo_unit_record(handle, at, hold)),
    record_stop(handle) {
      const at = module._umo_unit_record_stop(handle, scratch + 44);
      const length = new Int32Array(heap().buffer, scratch + 44, 1)[0];
      return length < 0 ? null : bytesOut(at, length);
    },
    keysAvailable: () => control !== null,
    new_unit(shown, pace, record) {
      const handle = module._umo_unit_new(shown, pace, record);
      if (shown) shownHandle = handle;
      return handle;
    },
    free_unit: (handle) => module._umo_unit_free(handle),
    // One operation: its integers, and the bytes of its pattern or block (a buffer of the
    // program's, written back for a block the operation writes). [status, result].
    call(handle, row, a, b, c, d, e, buffer) {
      ints[0] = a;
      ints[1] = b;
      ints[2] = c;
      ints[3] = d;
      ints[4] = e;
      new Int32Array(heap().buffer, scratch, 8).set(ints);
      let size = 0;
      let view = null;
      if (buffer !== undefined && buffer !== null) {
        view = buffer.getBuffer('u8');
        size = view.data.length;
        if (size > blockSize) {
          if (block) module._free(block);
          block = module._malloc(Math.max(size, 16));
          blockSize = size;
        }
        heap().set(view.data, block);
      }
      try {
        const status = module._umo_unit_call(handle, row, scratch, block, size, scratch + 40);
        if (view && !view.readonly) view.data.set(heap().subarray(block, block + size));
        return [status, new Int32Array(heap().buffer, scratch + 40, 1)[0]];
      } finally {
        if (view) view.release();
      }
    },
    read_key: (handle) => module._umo_unit_read_key(handle),
    picture_header() {
      const at = module._umo_picture_header();
      return heap().slice(at, at + 7);
    },
    wait: (handle, ms) => module._umo_unit_wait(handle, ms),
    ended: (handle) => module._umo_unit_ended(handle),
    screen: (handle) => bytesOut(module._umo_unit_screen(handle), 16384),
    frame(handle) {
      const at = module._umo_unit_frame(handle, scratch, scratch + 4);
      const [width, height] = new Int32Array(heap().buffer, scratch, 2);
      return [width, height, bytesOut(at, width * height * 3)];
    },
    sleep(milliseconds) {
      sleep(milliseconds);
      return stopRequested();
    },
    stop_requested: stopRequested,
  };
}

async function load() {
  pyodide = await self.loadPyodide({indexURL: new URL('pyodide/', self.location).href});
  pyodide.setStdout({write: written});
  pyodide.setStderr({write: written});
  // The page has no input line: input() meets the end of its input (EOFError).
  pyodide.setStdin({stdin: () => null});
  unit = await self.createUmoWorker({umoPage: page});
  pyodide.registerJsModule('_umo_page', bridge(unit));
  // The module's files as the site has them, into Pyodide's own files.
  pyodide.FS.mkdirTree('/home/pyodide/lib/umo');
  const files = {
    'umo/__init__.py': 'python/umo/__init__.py',
    'umo/calls.json': 'python/umo/calls.json',
    'umo/_umo.py': 'python/umo/_umo.py',
    'page_run.py': 'python/page_run.py',
  };
  for (const [name, url] of Object.entries(files)) {
    const reply = await fetch(url);
    if (!reply.ok) throw new Error(url + ': ' + reply.status + ' ' + reply.statusText);
    pyodide.FS.writeFile('/home/pyodide/lib/' + name, new Uint8Array(await reply.arrayBuffer()));
  }
  pyodide.runPython("import sys; sys.path.insert(0, '/home/pyodide/lib'); import page_run");
  const header = unit._umo_picture_header();
  self.postMessage({
    type: 'loaded',
    milliseconds: performance.now() - started,
    pictureHeader: unit.HEAPU8.slice(header, header + 7),
  });
}

function run(message) {
  control = message.control ? new Int32Array(message.control) : null;
  pyodide.setInterruptBuffer(message.interrupt ? new Uint8Array(message.interrupt) : undefined);
  pending = [];
  partial = '';
  const runner = pyodide.pyimport('page_run');
  let outcome;
  try {
    // The run's answer, a Python dict, let go at once: a proxy left for the collector would be
    // let go later, at a moment when Python cannot take it.
    const answer = runner.run(message.code, message.pace, message.record ? 1 : 0);
    outcome = answer.toJs({dict_converter: Object.fromEntries});
    answer.destroy();
  } catch (e) {
    outcome = {result: 'error', traceback: String(e), line: 0, code: 1};
  }
  // A Stop that came as the program ended raises nothing after it.
  pyodide.setInterruptBuffer(undefined);
  flushOutput(true);
  // The picture as the run left it, then the end; the page makes its downloads from the last
  // frame and screen.
  const handle = runner.program_handle();
  if (handle) unit._umo_unit_show(handle);
  let gif = null;
  if (handle && message.record) {
    const size = unit._malloc(4);
    const at = unit._umo_unit_gif(handle, size);
    const length = new Int32Array(unit.HEAPU8.buffer, size, 1)[0];
    unit._free(size);
    if (at && length) gif = unit.HEAPU8.slice(at, at + length);
  }
  self.postMessage({
    type: 'done',
    result: outcome.result,
    code: outcome.code,
    traceback: outcome.traceback || '',
    line: outcome.line || 0,
    screen: handle ? screenOf(handle) : null,
    gif,
  });
  runner.destroy();
}

const loading = load();
loading.catch((error) => self.postMessage(
    {type: 'failed', error: (error && error.message) || String(error)}));
self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'run') {
    loading.then(() => run(message), (error) => self.postMessage({
      type: 'done', result: 'error', code: 1, line: 0,
      traceback: 'Python could not start: ' + error,
    }));
  }
};
