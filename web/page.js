// umo's page: the editor, the run controls, the canvas that shows the adapter's screen, the
// reference panel and the share link. A script runs on the page's thread in the program umo.js
// (which asks the page to draw a frame, for the next key, whether Stop was pressed, which line
// runs, an output line, a bad line); a Python program runs in the worker (worker.js), which
// posts its frames, output and end here and takes Stop and keys through shared memory.
'use strict';

(function() {
const $ = (id) => document.getElementById(id);
const problem = $('problem');
const exampleList = $('example');
const languageList = $('language');
const runButton = $('run');
const stopButton = $('stop');
const paceList = $('pace');
const shareButton = $('share');
const shareBox = $('share-box');
const shareLink = $('share-link');
const canvas = $('screen');
const screenBox = $('screen-box');
const breakButton = $('break');
const pngButton = $('save-png');
const picButton = $('save-pic');
const gifButton = $('save-gif');
const recordBox = $('record');
const status = $('status');
const output = $('output');
const context = canvas.getContext('2d');

// What takeKey() answers: a character code, this for a break request, -1 for no key. A key
// without a character is withoutCharacter plus its PC scan code, with the modifiers held added;
// Alt with a letter or digit altWith plus the character.
const breakKey = 256;
const noKey = -1;
const withoutCharacter = 0x200;
const shiftHeld = 0x400;
const ctrlHeld = 0x800;
const altHeld = 0x1000;
const altWith = 0x2000;
const scanCodes = {
  ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d, Home: 0x47, End: 0x4f,
  PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53, F1: 0x3b, F2: 0x3c, F3: 0x3d,
  F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44
};
// Run results, as umo_run gives them (a Python program's are given the same codes).
const results = {
  0: 'ran to its end',
  1: 'stopped',
  2: 'bad line',
  255: 'ended by a break'
};
// The longest program the page takes: a change past it is refused with a message.
const mostCharacters = 8 * 1024 * 1024;
// The output pane keeps the last lines only, so that a program printing without end never
// makes the page slow.
const mostOutputLines = 5000;
// How long Stop waits for a Python program to end by itself before the worker is ended.
const stopGrace = 700;

let umo = null;  // the script program, once loaded
let running = null;  // 'script' or 'python' while a program runs
let stopRequested = false;
const keys = [];
let badLine = 0;
let nowLine = 0;
let frames = 0;
let keyReads = 0;
let outputLines = [];
let pendingOutput = [];
let outputScheduled = false;
let lastRun = null;
let lastKind = null;  // the kind of program whose screen the downloads save
let lastGif = null;   // the last run's recording, a GIF file
let idleWaiters = [];
let stopPressed = 0;  // when Stop was pressed in the run under way (performance.now())

function setState(state) { document.body.dataset.state = state; }

// --- The editor ---------------------------------------------------------------------------

const reference = self.umoReference || [];
const editor = umoEditor.create($('editor'), {
  reference,
  limit: mostCharacters,
  onChange: () => {
    if (badLine) setProblem(0, '');
    checkSoon();
  },
  onRun: () => run(),
  onTooBig: (size) => showProblem(
      0, 'The page takes programs of up to ' + mostCharacters.toLocaleString('en') +
          ' characters (8 MiB); that would make ' + size.toLocaleString('en') +
          '. Nothing was changed.'),
});

function showProblem(line, message) {
  problem.hidden = message === '';
  problem.textContent = message;
  problem.dataset.line = String(line);
}

function setProblem(line, message) {
  badLine = line;
  showProblem(line, line === 0 ? message : 'line ' + line + ': ' + message);
  editor.setMarks({bad: line});
}

function markRunningLine() {
  editor.setMarks({now: nowLine});
}

function setLanguage(language) {
  languageList.value = language;
  editor.setLanguage(language);
  document.body.dataset.language = language;
  showReference();
}

// --- Calls into the script program -------------------------------------------------------

// The text as a C string in the program's memory, for the length of the call.
function withText(text, call) {
  const size = umo.lengthBytesUTF8(text) + 1;
  const at = umo._malloc(size);
  umo.stringToUTF8(text, at, size);
  let result;
  try {
    result = call(at);
  } catch (e) {
    umo._free(at);
    throw e;
  }
  if (result instanceof Promise) return result.finally(() => umo._free(at));
  umo._free(at);
  return result;
}

function check() {
  if (!umo || running || editor.language() !== 'script') return;
  const bad = withText(editor.text(), (text) => umo._umo_check(text));
  if (bad === 0 && badLine !== 0) setProblem(0, '');
}

let checkTimer = 0;
function checkSoon() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(check, 250);
}

function addOutput(text) {
  outputLines.push(text);
  if (outputLines.length > 2 * mostOutputLines) outputLines = outputLines.slice(-mostOutputLines);
  pendingOutput.push(text);
  if (!outputScheduled) {
    outputScheduled = true;
    requestAnimationFrame(flushOutput);
  }
}

function flushOutput() {
  outputScheduled = false;
  if (pendingOutput.length === 0) return;
  if (pendingOutput.length > mostOutputLines) pendingOutput = pendingOutput.slice(-mostOutputLines);
  output.append(pendingOutput.join('\n') + '\n');
  pendingOutput = [];
  // Only the last lines stay in the pane.
  while (output.childNodes.length > 1 &&
         output.textContent.length > mostOutputLines * 100) {
    output.firstChild.remove();
  }
  output.scrollTop = output.scrollHeight;
}

let lineScheduled = false;
function showRunningLine() {
  lineScheduled = false;
  if (!running || nowLine === 0) return;
  markRunningLine();
  if (document.body.dataset.state !== 'key') status.textContent = 'Running line ' + nowLine + '…';
}

function showFrame(rgba, width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  frames++;
}

function keyReadChanged(waiting, where) {
  if (waiting) {
    keyReads++;
    setState('key');
    if (nowLine) markRunningLine();
    status.textContent = where + ' waits for a key: press one on the screen.';
    if (document.activeElement !== canvas) canvas.focus();
  } else if (running) {
    setState('running');
  }
}

// What the script program asks of the page.
const page = {
  show(rgba, width, height) { showFrame(rgba, width, height); },
  takeKey() { return keys.length ? keys.shift() : noKey; },
  stopRequested() { return stopRequested; },
  keyRead(waiting) { keyReadChanged(waiting, 'Line ' + nowLine); },
  line(number) {
    // Lines run far faster than the page paints: the mark follows once a frame.
    nowLine = number;
    if (!lineScheduled) {
      lineScheduled = true;
      requestAnimationFrame(showRunningLine);
    }
  },
  output: addOutput,
  problem(line, message) { setProblem(line, message); },
};

// --- Python programs, in the worker -------------------------------------------------------

// Shared memory reaches a busy worker only where the page is cross-origin isolated (./page
// serves it so); elsewhere Stop ends the worker and a new one is started.
const isolated = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
const Control = {signal: 0, stop: 1, written: 2, read: 3, ring: 4, size: 64};

const python = {
  worker: null,
  loading: null,     // a promise of the worker once Pyodide is loaded in it
  control: null,     // Int32Array over the shared control block
  interrupt: null,   // Uint8Array, Pyodide's interrupt buffer
  header: null,      // a picture file's 7 bytes before the screen
  screen: null,      // the screen memory of the last frame or end
  frame: null,       // the last frame: {rgba, width, height}
  finish: null,      // ends the run under way with a result
  stopTimer: 0,
  loads: [],         // how long each load of the worker took, in milliseconds
};

function startWorker() {
  if (location.protocol === 'file:') {
    return Promise.reject(new Error(
        'Python programs need the page served (./page serves it, and so does any web ' +
        'server); umo-script programs run from the files alone.'));
  }
  const worker = new Worker('worker.js');
  python.worker = worker;
  python.loading = new Promise((resolve, reject) => {
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error('the worker failed: ' + (event.message || 'it could not start')));
    };
    worker.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'loaded') {
        python.header = m.pictureHeader;
        python.loads.push(m.milliseconds);
        worker.onmessage = (e) => workerMessage(worker, e.data);
        // A run's own failures come in its 'done'; anything else the worker throws is not the
        // run's end, and is only noted.
        worker.onerror = (e) => {
          e.preventDefault();
          console.warn('umo: the Python worker: ' + e.message);
        };
        resolve(worker);
      } else if (m.type === 'failed') {
        reject(new Error('Python could not start: ' + m.error));
      }
    };
  });
  return python.loading;
}

function workerMessage(worker, m) {
  if (worker !== python.worker) return;
  if (m.type === 'frame') {
    showFrame(m.rgba, m.width, m.height);
    python.frame = {rgba: new Uint8Array(m.rgba), width: m.width, height: m.height};
    python.screen = new Uint8Array(m.screen);
  } else if (m.type === 'output') {
    for (const line of m.text.split('\n')) addOutput(line);
  } else if (m.type === 'keyRead') {
    keyReadChanged(m.waiting, 'The program');
  } else if (m.type === 'done') {
    if (m.screen) python.screen = m.screen;
    if (python.finish) python.finish(m);
  }
}

// Ends the worker (a program that does not stop, or Stop where there is no shared memory) and
// starts the next one, so that the next Run is ready without a reload.
function restartWorker() {
  if (python.worker) python.worker.terminate();
  python.worker = null;
  python.loading = null;
  startWorker().catch(() => {});
}

function pythonKey(code) {
  if (!python.control) return;
  const c = python.control;
  const written = Atomics.load(c, Control.written);
  if (written - Atomics.load(c, Control.read) >= Control.size) return;  // the ring is full
  Atomics.store(c, Control.ring + (written % Control.size), code);
  Atomics.store(c, Control.written, written + 1);
  Atomics.add(c, Control.signal, 1);
  Atomics.notify(c, Control.signal);
}

function stopPython() {
  if (python.control) {
    Atomics.store(python.control, Control.stop, 1);
    Atomics.add(python.control, Control.signal, 1);
    Atomics.notify(python.control, Control.signal);
    python.interrupt[0] = 2;  // SIGINT: KeyboardInterrupt at the program's next step
    // A program deep in a call that never looks is ended with its worker.
    python.stopTimer = setTimeout(() => {
      if (python.finish) {
        python.finish({result: 'stopped', code: 1});
        restartWorker();
      }
    }, stopGrace);
  } else if (python.finish) {
    python.finish({result: 'stopped', code: 1});
    restartWorker();
  }
}

async function runPython(text, pace, record) {
  status.textContent = python.loading ? 'Starting…' : 'Loading Python (the first run only)…';
  let worker;
  try {
    worker = await (python.loading || startWorker());
  } catch (e) {
    // The next Run tries again with a new worker.
    if (python.worker) python.worker.terminate();
    python.worker = null;
    python.loading = null;
    return {code: 1, error: String(e.message || e)};
  }
  if (stopRequested) return {code: 1};
  status.textContent = 'Running…';
  python.control = isolated ? new Int32Array(new SharedArrayBuffer(4 * (Control.ring + Control.size))) : null;
  python.interrupt = isolated ? new Uint8Array(new SharedArrayBuffer(1)) : null;
  python.screen = null;
  python.frame = null;
  const outcome = await new Promise((resolve) => {
    python.finish = (m) => {
      python.finish = null;
      clearTimeout(python.stopTimer);
      resolve(m);
    };
    worker.postMessage({
      type: 'run',
      code: text,
      pace,
      record,
      control: python.control ? python.control.buffer : null,
      interrupt: python.interrupt ? python.interrupt.buffer : null,
    });
  });
  const codes = {ended: outcome.code || 0, stopped: 1, break: 255, error: 1};
  return {
    code: outcome.result === 'ended' && outcome.code ? outcome.code : codes[outcome.result],
    result: outcome.result,
    traceback: outcome.traceback || '',
    line: outcome.line || 0,
    gif: outcome.gif || null,
  };
}

// --- Running ------------------------------------------------------------------------------

function setRunning(kind) {
  running = kind;
  const on = kind !== null;
  editor.setReadOnly(on);
  runButton.disabled = on || !umo;
  stopButton.disabled = !on;
  breakButton.disabled = !on;
  exampleList.disabled = on;
  languageList.disabled = on;
  paceList.disabled = on;
  const saved = !on && lastKind !== null && (lastKind === 'python' ? python.screen : umo);
  pngButton.disabled = !saved;
  picButton.disabled = !saved;
  recordBox.disabled = on;
  gifButton.disabled = on || lastGif === null;
}

async function run() {
  if (!umo || running) return null;
  const kind = editor.language();
  stopRequested = false;
  keys.length = 0;
  frames = 0;
  outputLines = [];
  pendingOutput = [];
  output.textContent = '';
  setProblem(0, '');
  nowLine = 0;
  setRunning(kind);
  setState('running');
  canvas.focus();
  const pace = Number(paceList.value);
  const record = recordBox.checked;
  const text = editor.text();
  lastGif = null;
  const started = performance.now();
  let code;
  let py = null;
  try {
    if (kind === 'python') {
      py = await runPython(text, pace, record);
      code = py.code;
      lastGif = py.gif;
    } else {
      code = await withText(
          text,
          (at) => umo.ccall('umo_run', 'number', ['number', 'number', 'number'],
                            [at, pace, record ? 1 : 0], {async: true}));
      if (record) lastGif = scriptGif();
    }
  } catch (e) {
    status.textContent = 'The program failed: ' + e;
    setRunning(null);
    setState('failed');
    throw e;
  }
  flushOutput();
  const line = kind === 'python' ? py.line : nowLine;
  nowLine = 0;
  markRunningLine();
  lastRun = {
    language: kind,
    result: py && py.result === 'error' ? 'an exception' : (results[code] || String(code)),
    code: code,
    line: line,
    lines: outputLines.slice(),
    frames: frames,
    milliseconds: performance.now() - started,
    // How long the run took to end after Stop, in milliseconds (null without a Stop).
    stopMilliseconds: stopRequested ? performance.now() - stopPressed : null,
  };
  if (kind === 'python') {
    lastRun.traceback = py.traceback;
    if (py.error) {
      lastRun.result = 'not run';
      status.textContent = py.error;
    } else if (py.result === 'error') {
      // The traceback in the output, its last line by the line it points at.
      for (const l of py.traceback.replace(/\n$/, '').split('\n')) addOutput(l);
      flushOutput();
      const last = py.traceback.trim().split('\n').pop();
      if (py.line) {
        setProblem(py.line, last);
        editor.goToLine(py.line);
      } else {
        showProblem(0, last);
      }
      status.textContent = 'The program raised an exception' +
          (py.line ? ' at line ' + py.line : '') + '.';
    } else if (py.result === 'stopped') {
      status.textContent = 'Stopped.';
    } else if (py.result === 'break') {
      status.textContent = 'Ended by a break (exit code 255).';
    } else {
      status.textContent = code === 0 ? 'Ran to the end.' : 'Ended with exit code ' + code + '.';
    }
    if (python.screen) lastKind = 'python';
  } else {
    if (code !== 2) lastKind = 'script';
    if (code === 0)
      status.textContent = 'Ran to the end.';
    else if (code === 1)
      status.textContent = 'Stopped at line ' + line + '.';
    else if (code === 2)
      status.textContent = 'Nothing ran: line ' + badLine + ' is wrong.';
    else
      status.textContent = 'Ended at line ' + line + ' by a break (exit code ' + code + ').';
    if (code === 2) editor.goToLine(badLine);
  }
  lastRun.lines = outputLines.slice();
  setRunning(null);
  setState('done');
  const waiters = idleWaiters;
  idleWaiters = [];
  for (const resolve of waiters) resolve(lastRun);
  return lastRun;
}

function stop() {
  if (!running) return;
  if (!stopRequested) stopPressed = performance.now();
  stopRequested = true;
  if (running === 'python') stopPython();
}

// --- Keys on the screen -------------------------------------------------------------------

const modifierKeys = new Set([
  'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock', 'OS', 'Fn'
]);

// The key as takeKey() gives it; null for keys the page leaves to the browser (modifiers alone,
// F11 and higher).
function keyCode(event) {
  const key = event.key;
  if (event.ctrlKey && (key === 'Pause' || key === 'Cancel')) return breakKey;
  if (modifierKeys.has(key) || (/^F[0-9]+$/.test(key) && !(key in scanCodes))) return null;
  const scan = scanCodes[key] || (key === 'Tab' && event.shiftKey ? 0x0f : 0);
  if (scan) {
    return withoutCharacter | scan | (event.shiftKey ? shiftHeld : 0) |
        (event.ctrlKey ? ctrlHeld : 0) | (event.altKey ? altHeld : 0);
  }
  const letterOrDigit = /^(?:Key|Digit)([A-Z0-9])$/.exec(event.code || '');
  if (event.altKey && !event.ctrlKey && letterOrDigit) {
    return altWith | letterOrDigit[1].toLowerCase().charCodeAt(0);
  }
  if (event.altKey || event.metaKey) return 0;
  if (event.ctrlKey) {
    const lower = key.toLowerCase();
    if (lower.length === 1 && lower >= 'a' && lower <= 'z') return lower.charCodeAt(0) - 96;
    return {'[': 0x1b, '\\': 0x1c, ']': 0x1d}[key] || 0;
  }
  if (key.length === 1) {
    const code = key.charCodeAt(0);
    return code < 0x80 ? code : 0;
  }
  return {Enter: 13, Escape: 27, Backspace: 8, Tab: 9}[key] || 0;
}

function pressKey(code) {
  if (running === 'python') {
    pythonKey(code);
  } else {
    keys.push(code);
  }
}

canvas.addEventListener('keydown', (event) => {
  if (!running) return;
  const code = keyCode(event);
  if (code === null) return;
  event.preventDefault();
  if (event.repeat && code === breakKey) return;
  pressKey(code);
});

// --- Downloads ----------------------------------------------------------------------------

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function stamp() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return 'umo-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
      two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
}

function canvasBlob(picture) {
  return new Promise(
      (resolve, reject) => picture.toBlob(
          (blob) => blob ? resolve(blob) : reject(new Error('no PNG made')), 'image/png'));
}

// The screen as a PNG: the 4:3 picture with every screen pixel a whole block (1600 by
// 1200, or 3200 by 2400 in the 640-pixel mode).
function pngBlob() {
  const picture = document.createElement('canvas');
  if (lastKind === 'python') {
    const frame = python.frame;
    if (!frame) return Promise.reject(new Error('no screen to save'));
    const size = umo._malloc(8);
    const known = umo._umo_screenshot_scale(frame.width, size, size + 4);
    const [scaleX, scaleY] = new Int32Array(umo.HEAPU8.buffer, size, 2);
    umo._free(size);
    if (!known) return Promise.reject(new Error('no screen to save'));
    // Each pixel a block: the frame drawn larger without smoothing.
    const small = document.createElement('canvas');
    small.width = frame.width;
    small.height = frame.height;
    small.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(frame.rgba), frame.width, frame.height), 0, 0);
    picture.width = frame.width * scaleX;
    picture.height = frame.height * scaleY;
    const big = picture.getContext('2d');
    big.imageSmoothingEnabled = false;
    big.drawImage(small, 0, 0, picture.width, picture.height);
    return canvasBlob(picture);
  }
  const size = umo._malloc(8);
  const at = umo._umo_screenshot(size, size + 4);
  const [width, height] = new Int32Array(umo.HEAPU8.buffer, size, 2);
  umo._free(size);
  if (at === 0) return Promise.reject(new Error('no screen to save'));
  picture.width = width;
  picture.height = height;
  const pixels = new Uint8ClampedArray(umo.HEAPU8.subarray(at, at + width * height * 4));
  picture.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  return canvasBlob(picture);
}

// The screen as a picture file: the 7-byte header and the 16,384 bytes of screen memory.
function pictureBytes() {
  if (lastKind === 'python') {
    if (!python.screen || !python.header) return null;
    const bytes = new Uint8Array(7 + 16384);
    bytes.set(python.header);
    bytes.set(python.screen, 7);
    return bytes;
  }
  const at = umo._umo_picture_file();
  if (at === 0) return null;
  return umo.HEAPU8.slice(at, at + 7 + 16384);
}

// The script's recording, as the program made it.
function scriptGif() {
  const size = umo._malloc(4);
  const at = umo._umo_gif(size);
  const length = new Int32Array(umo.HEAPU8.buffer, size, 1)[0];
  umo._free(size);
  return length ? umo.HEAPU8.slice(at, at + length) : null;
}

function screenBytes() {
  if (lastKind === 'python') return python.screen ? python.screen.slice() : null;
  const at = umo._umo_screen();
  return at === 0 ? null : umo.HEAPU8.slice(at, at + 16384);
}

// --- Share links: the program, compressed, in the fragment ---------------------------------

// #python=... or #script=..., the text's UTF-8 bytes deflated and in base64url.
async function squeeze(bytes, stream) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
  return new Uint8Array(await out.arrayBuffer());
}

async function shareFragment(text, language) {
  const packed = await squeeze(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  let binary = '';
  for (let i = 0; i < packed.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, packed.subarray(i, i + 0x8000));
  }
  const base64 = btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return (language === 'python' ? 'python=' : 'script=') + base64;
}

async function readFragment(fragment) {
  const found = /^#?(python|script)=([A-Za-z0-9_-]*)$/.exec(fragment);
  if (!found) return null;
  const binary = atob(found[2].replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  const text = new TextDecoder('utf-8', {fatal: true}).decode(
      await squeeze(bytes, new DecompressionStream('deflate-raw')));
  return {language: found[1], text};
}

async function shareLinkFor(text, language) {
  const link = new URL(location.href);
  link.hash = await shareFragment(text, language);
  return link.href;
}

async function share() {
  const href = await shareLinkFor(editor.text(), editor.language());
  history.replaceState(null, '', href);
  shareBox.hidden = false;
  shareLink.value = href;
  shareLink.focus();
  shareLink.select();
  try {
    await navigator.clipboard.writeText(href);
    status.textContent = 'The link to this program is copied (' +
        href.length.toLocaleString('en') + ' characters).';
  } catch (e) {
    status.textContent = 'The link to this program is below the editor: copy it from there.';
  }
  return href;
}

async function openFragment() {
  if (!location.hash || location.hash === '#') return false;
  let shared;
  try {
    shared = await readFragment(location.hash);
  } catch (e) {
    shared = null;
  }
  if (!shared) {
    showProblem(0, 'The link does not carry a program this page can read.');
    return false;
  }
  setLanguage(shared.language);
  exampleList.value = '';
  if (!editor.setText(shared.text)) return false;
  output.textContent = '';
  status.textContent = 'The shared program is in the editor: press Run.';
  checkSoon();
  return true;
}

// --- The reference panel -------------------------------------------------------------------

const referenceList = $('reference-list');
const referenceFilter = $('reference-filter');

function showReference() {
  const language = editor.language();
  const wanted = referenceFilter.value.trim().toLowerCase();
  referenceList.textContent = '';
  let section = null;
  let list = null;
  for (const call of reference) {
    const name = language === 'python' ? call.python : call.name;
    const params = language === 'python' ? call.pyparams : call.params;
    if (wanted && !(call.name.toLowerCase().includes(wanted) ||
                    call.python.includes(wanted) || call.help.toLowerCase().includes(wanted))) {
      continue;
    }
    if (call.section !== section) {
      section = call.section;
      const heading = document.createElement('h3');
      heading.textContent = section;
      list = document.createElement('ul');
      referenceList.append(heading, list);
    }
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'call';
    button.dataset.call = call.name;
    button.title = call.doc;
    button.textContent = language === 'python' ? name + '(' + params.join(', ') + ')' :
                                                 [name].concat(params).join(' ');
    button.addEventListener('click', () => editor.insertCall(call));
    const help = document.createElement('span');
    help.className = 'help';
    help.textContent = call.help;
    item.append(button, ' ', help);
    list.append(item);
  }
}
referenceFilter.addEventListener('input', showReference);

// --- Wiring -------------------------------------------------------------------------------

const examples = window.umoExamples || [];
const groups = {python: 'Python', script: 'umo-script'};
for (const language of ['python', 'script']) {
  const group = document.createElement('optgroup');
  group.label = groups[language];
  for (const [i, example] of examples.entries()) {
    if (example.language !== language) continue;
    const option = document.createElement('option');
    option.value = String(i);
    option.textContent = example.showcase ? example.name + ' (the showcase)' : example.name;
    group.append(option);
  }
  exampleList.append(group);
}
function loadExample(i) {
  const example = examples[i];
  if (!example) return;
  exampleList.value = String(i);
  setLanguage(example.language);
  editor.setText(example.text);
  setProblem(0, '');
  output.textContent = '';
  checkSoon();
}
exampleList.addEventListener('change', () => loadExample(Number(exampleList.value)));
languageList.addEventListener('change', () => {
  setLanguage(languageList.value);
  setProblem(0, '');
  checkSoon();
});
const showcase = examples.findIndex((e) => e.showcase);
loadExample(showcase === -1 ? 0 : showcase);

problem.addEventListener('click', () => {
  const line = Number(problem.dataset.line);
  if (line) editor.goToLine(line);
});
runButton.addEventListener('click', () => run());
stopButton.addEventListener('click', stop);
shareButton.addEventListener('click', () => share());
breakButton.addEventListener('click', () => {
  if (running) pressKey(breakKey);
  canvas.focus();
});
pngButton.addEventListener(
    'click', () => pngBlob().then((blob) => download(blob, stamp() + '.png')));
picButton.addEventListener('click', () => {
  const bytes = pictureBytes();
  if (bytes) download(new Blob([bytes], {type: 'application/octet-stream'}), 'umo.pic');
});
gifButton.addEventListener('click', () => {
  if (lastGif) download(new Blob([lastGif], {type: 'image/gif'}), stamp() + '.gif');
});
$('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement)
    document.exitFullscreen();
  else
    screenBox.requestFullscreen().then(() => canvas.focus(), () => {});
});
window.addEventListener('hashchange', () => {
  if (!running) openFragment();
});

// The screen before the first run: black, as the monitor is.
context.fillStyle = '#000';
context.fillRect(0, 0, canvas.width, canvas.height);
const opened = openFragment();

// The program ended for good (out of memory, a fault): nothing can run any more.
function aborted(what) {
  umo = null;
  status.textContent = 'The program failed and cannot run again; reload the page. (' + what + ')';
  setRunning(null);
  runButton.disabled = true;
  setState('failed');
}

const ready = Promise.all([createUmo({umoPage: page, onAbort: aborted}), opened])
                  .then(
                      ([module]) => {
                        umo = module;
                        setRunning(null);
                        if (!location.hash) status.textContent = 'Ready: press Run.';
                        setState('ready');
                        check();
                        return true;
                      },
                      (error) => {
                        status.textContent = 'The program could not start: ' + error;
                        setState('failed');
                        throw error;
                      });

// For the page's own tests and for anyone driving it from the console.
window.umo = {
  ready: ready,
  run: run,
  stop: stop,
  // The last run as soon as none is running.
  idle: () =>
      running ? new Promise((resolve) => idleWaiters.push(resolve)) : Promise.resolve(lastRun),
  isRunning: () => running !== null,
  line: () => nowLine,
  frames: () => frames,
  // How many key reads have begun waiting for a key since the page was loaded.
  keyReads: () => keyReads,
  screen: screenBytes,
  picture: pictureBytes,
  png: pngBlob,
  // The last run's recording (a GIF file's bytes), if Record was ticked.
  gif: () => lastGif,
  // The editor's text and language; a program put in as an example or a link puts it.
  text: () => editor.text(),
  language: () => editor.language(),
  setProgram(text, language) {
    if (language) setLanguage(language);
    return editor.setText(text);
  },
  editor: editor,
  shareLink: () => shareLinkFor(editor.text(), editor.language()),
  share: share,
  isolated: isolated,
  // How long each start of the Python worker took until Pyodide was ready, in milliseconds.
  pythonLoads: () => python.loads.slice(),
};
})();
