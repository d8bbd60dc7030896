// umo's page: the editor, the run controls, the canvas that shows the adapter's screen, and
// what the program inside (umo.js) asks of the page: draw a frame, the next key, whether Stop
// was pressed, which line runs, an output line, a bad line.
'use strict';

(function() {
const $ = (id) => document.getElementById(id);
const editor = $('editor');
const gutter = $('gutter');
const markNow = $('mark-now');
const markBad = $('mark-bad');
const problem = $('problem');
const exampleList = $('example');
const runButton = $('run');
const stopButton = $('stop');
const paceList = $('pace');
const canvas = $('screen');
const screenBox = $('screen-box');
const breakButton = $('break');
const pngButton = $('save-png');
const picButton = $('save-pic');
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
// Run results, as umo_run gives them.
const results = {
  0: 'ran to its end',
  1: 'stopped',
  2: 'bad line',
  255: 'ended by a break'
};

let umo = null;  // the program, once loaded
let running = false;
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
let screenKept = false;  // a run has left a screen to save
let idleWaiters = [];

function setState(state) { document.body.dataset.state = state; }

// --- The editor: line numbers, marks, problems ----------------------------------------

// The editor's metrics, read again only when the window changes (reading them costs a
// style pass, too dear for every line a run reports).
let metrics = null;
function measure() {
  const style = getComputedStyle(editor);
  metrics = {line: parseFloat(style.lineHeight) || 20, pad: parseFloat(style.paddingTop) || 0};
}
const lineHeight = () => (metrics || (measure(), metrics)).line;
const padTop = () => (metrics || (measure(), metrics)).pad;

function lineCount() {
  let n = 1;
  for (let i = editor.value.indexOf('\n'); i !== -1; i = editor.value.indexOf('\n', i + 1)) n++;
  return n;
}

function drawGutter() {
  const n = lineCount();
  let text = '';
  for (let i = 1; i <= n; i++) {
    text += i === badLine ? '<span class="bad">' + i + '</span>\n' : i + '\n';
  }
  gutter.innerHTML = text;
  placeMarks();
}

function placeMark(mark, line) {
  mark.hidden = line === 0;
  if (line !== 0) {
    mark.style.top = (padTop() + (line - 1) * lineHeight() - editor.scrollTop) + 'px';
  }
}

function placeMarks() {
  gutter.scrollTop = editor.scrollTop;
  placeMark(markNow, nowLine);
  placeMark(markBad, badLine);
}

// Scrolls the editor so that a line is in view.
function showLine(line) {
  const top = (line - 1) * lineHeight();
  const view = editor.clientHeight - 2 * padTop();
  if (top < editor.scrollTop || top + lineHeight() > editor.scrollTop + view) {
    editor.scrollTop = Math.max(0, top - view / 2);
  }
}

function setProblem(line, message) {
  badLine = line;
  problem.hidden = line === 0;
  problem.textContent = line === 0 ? '' : 'line ' + line + ': ' + message;
  drawGutter();
}

// Puts the caret at the start of a line.
function goToLine(line) {
  let at = 0;
  for (let i = 1; i < line; i++) {
    const next = editor.value.indexOf('\n', at);
    if (next === -1) break;
    at = next + 1;
  }
  editor.focus();
  editor.setSelectionRange(at, at);
  showLine(line);
  placeMarks();
}

// --- Calls into the program ------------------------------------------------------------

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
  if (!umo || running) return;
  const bad = withText(editor.value, (text) => umo._umo_check(text));
  if (bad === 0) setProblem(0, '');
}

let checkTimer = 0;
function checkSoon() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(check, 250);
}

function flushOutput() {
  outputScheduled = false;
  if (pendingOutput.length === 0) return;
  output.append(pendingOutput.join('\n') + '\n');
  pendingOutput = [];
  output.scrollTop = output.scrollHeight;
}

let lineScheduled = false;
function showRunningLine() {
  lineScheduled = false;
  if (!running || nowLine === 0) return;
  showLine(nowLine);
  placeMark(markNow, nowLine);
  if (document.body.dataset.state !== 'key') status.textContent = 'Running line ' + nowLine + '…';
}

// What the program asks of the page.
const page = {
  show(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    frames++;
  },
  takeKey() { return keys.length ? keys.shift() : noKey; },
  stopRequested() { return stopRequested; },
  keyRead(waiting) {
    if (waiting) {
      keyReads++;
      setState('key');
      showLine(nowLine);
      placeMark(markNow, nowLine);
      status.textContent = 'Line ' + nowLine + ' waits for a key: press one on the screen.';
      if (document.activeElement !== canvas) canvas.focus();
    } else if (running) {
      setState('running');
    }
  },
  line(number) {
    // Lines run far faster than the page paints: the mark follows once a frame.
    nowLine = number;
    if (!lineScheduled) {
      lineScheduled = true;
      requestAnimationFrame(showRunningLine);
    }
  },
  output(text) {
    outputLines.push(text);
    pendingOutput.push(text);
    if (!outputScheduled) {
      outputScheduled = true;
      requestAnimationFrame(flushOutput);
    }
  },
  problem(line, message) { setProblem(line, message); },
};

// --- Running ----------------------------------------------------------------------------

function setRunning(on) {
  running = on;
  editor.readOnly = on;
  runButton.disabled = on || !umo;
  stopButton.disabled = !on;
  breakButton.disabled = !on;
  exampleList.disabled = on;
  paceList.disabled = on;
  pngButton.disabled = on || !screenKept || !umo;
  picButton.disabled = on || !screenKept || !umo;
}

async function run() {
  if (!umo || running) return null;
  stopRequested = false;
  keys.length = 0;
  frames = 0;
  outputLines = [];
  pendingOutput = [];
  output.textContent = '';
  setProblem(0, '');
  nowLine = 0;
  setRunning(true);
  setState('running');
  canvas.focus();
  const pace = Number(paceList.value);
  const started = performance.now();
  let code;
  try {
    code = await withText(
        editor.value,
        (text) =>
            umo.ccall('umo_run', 'number', ['number', 'number'], [text, pace], {async: true}));
  } catch (e) {
    status.textContent = 'The program failed: ' + e;
    setRunning(false);
    setState('failed');
    throw e;
  }
  flushOutput();
  const line = nowLine;
  nowLine = 0;
  placeMarks();
  lastRun = {
    result: results[code] || String(code),
    code: code,
    line: line,
    lines: outputLines.slice(),
    frames: frames,
    milliseconds: performance.now() - started,
  };
  if (code !== 2) screenKept = true;
  setRunning(false);
  if (code === 0)
    status.textContent = 'Ran to the end.';
  else if (code === 1)
    status.textContent = 'Stopped at line ' + line + '.';
  else if (code === 2)
    status.textContent = 'Nothing ran: line ' + badLine + ' is wrong.';
  else
    status.textContent = 'Ended at line ' + line + ' by a break (exit code ' + code + ').';
  if (code === 2) goToLine(badLine);
  setState('done');
  const waiters = idleWaiters;
  idleWaiters = [];
  for (const resolve of waiters) resolve(lastRun);
  return lastRun;
}

function stop() {
  if (running) stopRequested = true;
}

// --- Keys on the screen -----------------------------------------------------------------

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

canvas.addEventListener('keydown', (event) => {
  if (!running) return;
  const code = keyCode(event);
  if (code === null) return;
  event.preventDefault();
  if (event.repeat && code === breakKey) return;
  keys.push(code);
});

// --- Downloads --------------------------------------------------------------------------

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

// The screen as a PNG: the 4:3 picture with every screen pixel a whole block (1600 by
// 1200, or 3200 by 2400 in the 640-pixel mode).
function pngBlob() {
  const size = umo._malloc(8);
  const at = umo._umo_screenshot(size, size + 4);
  const [width, height] = new Int32Array(umo.HEAPU8.buffer, size, 2);
  umo._free(size);
  if (at === 0) return Promise.reject(new Error('no screen to save'));
  const picture = document.createElement('canvas');
  picture.width = width;
  picture.height = height;
  const pixels = new Uint8ClampedArray(umo.HEAPU8.subarray(at, at + width * height * 4));
  picture.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  return new Promise(
      (resolve, reject) => picture.toBlob(
          (blob) => blob ? resolve(blob) : reject(new Error('no PNG made')), 'image/png'));
}

// The screen as a picture file: the 7-byte header and the 16,384 bytes of screen memory.
function pictureBytes() {
  const at = umo._umo_picture_file();
  if (at === 0) return null;
  return umo.HEAPU8.slice(at, at + 7 + 16384);
}

function screenBytes() {
  const at = umo._umo_screen();
  return at === 0 ? null : umo.HEAPU8.slice(at, at + 16384);
}

// --- Wiring -----------------------------------------------------------------------------

const examples = window.umoExamples || [];
for (const [i, example] of examples.entries()) {
  const option = document.createElement('option');
  option.value = String(i);
  option.textContent = example.showcase ? example.name + ' (the showcase)' : example.name;
  exampleList.append(option);
}
function loadExample(i) {
  if (!examples[i]) return;
  editor.value = examples[i].text;
  editor.scrollTop = 0;
  setProblem(0, '');
  output.textContent = '';
  checkSoon();
}
exampleList.addEventListener('change', () => loadExample(Number(exampleList.value)));
loadExample(0);

editor.addEventListener('input', () => {
  drawGutter();
  checkSoon();
});
editor.addEventListener('scroll', placeMarks);
editor.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    run();
  }
});
problem.addEventListener('click', () => goToLine(badLine));
runButton.addEventListener('click', () => run());
stopButton.addEventListener('click', stop);
breakButton.addEventListener('click', () => {
  if (running) keys.push(breakKey);
  canvas.focus();
});
pngButton.addEventListener(
    'click', () => pngBlob().then((blob) => download(blob, stamp() + '.png')));
picButton.addEventListener('click', () => {
  const bytes = pictureBytes();
  if (bytes) download(new Blob([bytes], {type: 'application/octet-stream'}), 'umo.pic');
});
$('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement)
    document.exitFullscreen();
  else
    screenBox.requestFullscreen().then(() => canvas.focus(), () => {});
});
window.addEventListener('resize', () => {
  metrics = null;
  placeMarks();
});

// The screen before the first run: black, as the monitor is.
context.fillStyle = '#000';
context.fillRect(0, 0, canvas.width, canvas.height);
drawGutter();

// The program ended for good (out of memory, a fault): nothing can run any more.
function aborted(what) {
  umo = null;
  status.textContent = 'The program failed and cannot run again; reload the page. (' + what + ')';
  running = false;
  setRunning(false);
  runButton.disabled = true;
  setState('failed');
}

const ready = createUmo({umoPage: page, onAbort: aborted})
                  .then(
                      (module) => {
                        umo = module;
                        setRunning(false);
                        status.textContent = 'Ready: press Run.';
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
  isRunning: () => running,
  line: () => nowLine,
  frames: () => frames,
  // How many key reads have begun waiting for a key since the page was loaded.
  keyReads: () => keyReads,
  screen: screenBytes,
  picture: pictureBytes,
  png: pngBlob,
};
})();
