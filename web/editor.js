// The page's editor: CodeMirror, bundled into the page when it is built (esbuild), with what
// umo's two languages need: line numbers, syntax colours for Python and for umo-script, the
// bad line and the running line marked, completion of the operation names, and a size limit
// past which a change is refused with a message instead of freezing the tab.
//
//   const editor = umoEditor.create(parent, {reference, limit, onChange, onRun, onTooBig});
//
// reference is the list of calls scripts/reference.py writes; the page uses the returned
// object's methods (text, setText, setLanguage, setMarks, goToLine, insertCall, ...).
import {
  acceptCompletion,
  autocompletion,
  closeCompletion,
  completionStatus,
  moveCompletionSelection,
  snippet,
  snippetCompletion,
  startCompletion,
} from '@codemirror/autocomplete';
import {defaultKeymap, history, historyKeymap, indentWithTab} from '@codemirror/commands';
import {pythonLanguage} from '@codemirror/lang-python';
import {
  bracketMatching,
  defaultHighlightStyle,
  indentOnInput,
  LanguageSupport,
  StreamLanguage,
  syntaxHighlighting,
} from '@codemirror/language';
import {Compartment, EditorState, RangeSet, StateEffect, StateField} from '@codemirror/state';
import {
  Decoration,
  drawSelection,
  EditorView,
  GutterMarker,
  highlightActiveLineGutter,
  keymap,
  lineNumberMarkers,
  lineNumbers,
} from '@codemirror/view';

// umo-script's own words besides the operations: storage, and the lines that print.
const scriptCommands = ['Pattern', 'Block', 'ShowBlock', 'State', 'Adapter', 'ReadKey'];

// umo-script: an operation or command first, then numbers and names, a comment from a # that
// starts a token.
function scriptLanguage(operations) {
  const known = new Set(operations);
  const commands = new Set(scriptCommands);
  return StreamLanguage.define({
    name: 'umo-script',
    startState: () => ({first: true}),
    token(stream, state) {
      if (stream.sol()) state.first = true;
      if (stream.eatSpace()) return null;
      if (stream.peek() === '#') {
        stream.skipToEnd();
        return 'comment';
      }
      const first = state.first;
      state.first = false;
      if (stream.match(/^[-+]?\d+(?=\s|$)/)) return 'number';
      if (stream.match(/^[A-Za-z_]\w*(?=\s|$)/)) {
        if (!first) return 'variableName';
        const word = stream.current();
        return known.has(word) ? 'keyword' : commands.has(word) ? 'typeName' : 'invalid';
      }
      stream.match(/^\S+/);
      return 'invalid';
    },
    languageData: {commentTokens: {line: '#'}},
  });
}

// A call as the editor inserts it, with its parameters as fields that Tab steps through.
function callSnippet(call, language) {
  if (language === 'python') {
    return call.python + '(' + call.pyparams.map((p) => '${' + p + '}').join(', ') + ')';
  }
  return [call.name].concat(call.params.map((p) => '${' + p + '}')).join(' ');
}

function scriptCompletions(reference) {
  const options = reference.map(
      (call) => snippetCompletion(callSnippet(call, 'script'), {
        label: call.name,
        detail: call.params.join(' '),
        info: call.help,
        type: 'function',
      }));
  for (const word of scriptCommands) options.push({label: word, type: 'keyword'});
  // Only the first word of a line names an operation.
  return (context) => {
    const word = context.matchBefore(/^\s*\w*$/);
    if (!word) return null;
    const from = word.from + (word.text.length - word.text.trimStart().length);
    if (from === context.pos && !context.explicit) return null;
    return {from, options, validFor: /^\w*$/};
  };
}

function pythonCompletions(reference) {
  const options = reference.map(
      (call) => snippetCompletion(callSnippet(call, 'python'), {
        label: call.python,
        detail: '(' + call.pyparams.join(', ') + ')',
        info: call.help,
        type: 'function',
      }));
  // After "umo." (or anywhere once a name is begun, for `from umo import *`).
  return (context) => {
    const word = context.matchBefore(/\w*/);
    if (!word) return null;
    const dotted = context.state.sliceDoc(Math.max(0, word.from - 4), word.from) === 'umo.';
    if (!dotted && word.text.length < 2 && !context.explicit) return null;
    return {from: word.from, options, validFor: /^\w*$/};
  };
}

// --- Marks: the bad line and the running line --------------------------------------------

const setMarks = StateEffect.define();

class BadNumber extends GutterMarker {
  get elementClass() { return 'bad'; }
}
const badNumber = new BadNumber();
const badLine = Decoration.line({class: 'cm-bad-line'});
const nowLine = Decoration.line({class: 'cm-now-line'});

// The marked line numbers, kept only while they are inside the text.
const marks = StateField.define({
  create: () => ({bad: 0, now: 0}),
  update(value, tr) {
    for (const e of tr.effects) {
      if (e.is(setMarks)) value = Object.assign({}, value, e.value);
    }
    // An edit moves the lines under the marks; they are dropped rather than left on the
    // wrong line.
    if (tr.docChanged && (value.bad || value.now)) value = {bad: 0, now: 0};
    return value;
  },
  provide: (field) => [
    EditorView.decorations.compute([field], (state) => {
      const {bad, now} = state.field(field);
      const ranges = [];
      for (const [line, mark] of [[now, nowLine], [bad, badLine]].sort((a, b) => a[0] - b[0])) {
        if (line >= 1 && line <= state.doc.lines) ranges.push(mark.range(state.doc.line(line).from));
      }
      return Decoration.set(ranges, true);
    }),
    lineNumberMarkers.compute([field], (state) => {
      const {bad} = state.field(field);
      if (bad < 1 || bad > state.doc.lines) return RangeSet.empty;
      return RangeSet.of([badNumber.range(state.doc.line(bad).from)]);
    }),
  ],
});

const theme = EditorView.theme({
  '&': {height: '100%', backgroundColor: '#fff'},
  '.cm-scroller': {fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace', lineHeight: '20px'},
  '.cm-gutters': {backgroundColor: '#efede6', color: '#8a877c', borderRight: '1px solid #c9c6bb'},
  '.cm-lineNumbers .cm-gutterElement.bad': {color: '#a01810', fontWeight: 'bold'},
  '.cm-bad-line': {backgroundColor: '#ffd4d0'},
  '.cm-now-line': {backgroundColor: '#cfe8ff'},
});

// --- The editor --------------------------------------------------------------------------

export function create(parent, options) {
  const reference = options.reference || [];
  const limit = options.limit;
  const language = new Compartment();
  const editable = new Compartment();
  const script = scriptLanguage(reference.map((c) => c.name));
  const languages = {
    script: new LanguageSupport(script, script.data.of({autocomplete: scriptCompletions(reference)})),
    python: new LanguageSupport(
        pythonLanguage, pythonLanguage.data.of({autocomplete: pythonCompletions(reference)})),
  };
  let current = 'script';

  // Enter always breaks the line (a completion is taken with Tab), so that typing a program
  // out never has a line swallowed by a suggestion.
  const completionKeys = [
    {key: 'Tab', run: acceptCompletion},
    {key: 'Ctrl-Space', run: startCompletion},
    {key: 'Escape', run: closeCompletion},
    {key: 'ArrowDown', run: moveCompletionSelection(true)},
    {key: 'ArrowUp', run: moveCompletionSelection(false)},
    {key: 'PageDown', run: moveCompletionSelection(true, 'page')},
    {key: 'PageUp', run: moveCompletionSelection(false, 'page')},
  ];
  const runKeys = [{key: 'Mod-Enter', run: () => (options.onRun && options.onRun(), true)}];

  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        history(),
        drawSelection(),
        indentOnInput(),
        bracketMatching(),
        syntaxHighlighting(defaultHighlightStyle, {fallback: true}),
        autocompletion({defaultKeymap: false, icons: false}),
        keymap.of([
          ...runKeys, ...completionKeys, ...defaultKeymap, ...historyKeymap, indentWithTab,
        ]),
        language.of(languages.script),
        editable.of(EditorView.editable.of(true)),
        marks,
        theme,
        EditorState.tabSize.of(4),
        // A change that would take the text past the page's limit is refused whole.
        EditorState.transactionFilter.of((tr) => {
          if (!tr.docChanged || tr.newDoc.length <= limit) return tr;
          if (options.onTooBig) setTimeout(() => options.onTooBig(tr.newDoc.length), 0);
          return [];
        }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged && options.onChange) options.onChange();
        }),
        EditorView.contentAttributes.of({'aria-label': 'Program text'}),
      ],
    }),
  });

  const lineAt = (n) => view.state.doc.line(Math.max(1, Math.min(n, view.state.doc.lines)));

  return {
    view,
    text: () => view.state.doc.toString(),
    length: () => view.state.doc.length,
    lineCount: () => view.state.doc.lines,
    language: () => current,
    // Replaces the whole text (an example, a shared link); false if it is past the limit.
    setText(text) {
      if (text.length > limit) {
        if (options.onTooBig) options.onTooBig(text.length);
        return false;
      }
      view.dispatch({
        changes: {from: 0, to: view.state.doc.length, insert: text},
        selection: {anchor: 0},
        effects: EditorView.scrollIntoView(0),
      });
      return true;
    },
    setLanguage(name) {
      current = name === 'python' ? 'python' : 'script';
      view.dispatch({effects: language.reconfigure(languages[current])});
    },
    setReadOnly(on) {
      view.dispatch({effects: editable.reconfigure(EditorView.editable.of(!on))});
    },
    // The bad line (0 for none) and the running line (0 for none); the running line is
    // scrolled into view when it has left it.
    setMarks(value) {
      const effects = [setMarks.of(value)];
      if (value.now) {
        const line = lineAt(value.now);
        const shown = view.viewportLineBlocks;
        const top = view.scrollDOM.scrollTop;
        const bottom = top + view.scrollDOM.clientHeight;
        const block = view.lineBlockAt(line.from);
        if (!shown.length || block.top < top || block.bottom > bottom) {
          effects.push(EditorView.scrollIntoView(line.from, {y: 'center'}));
        }
      }
      view.dispatch({effects});
    },
    marks: () => view.state.field(marks),
    // Puts the caret at the start of a line and shows it.
    goToLine(n) {
      const line = lineAt(n);
      view.dispatch({
        selection: {anchor: line.from},
        effects: EditorView.scrollIntoView(line.from, {y: 'center'}),
      });
      view.focus();
    },
    // A call inserted at the caret, its parameters as fields to fill in; on a line of its own
    // after the caret's line when that line has text (indented as it is).
    insertCall(call) {
      const state = view.state;
      const at = state.selection.main;
      let text = callSnippet(call, current);
      if (current === 'python') text = 'umo.' + text;
      const line = state.doc.lineAt(at.from);
      let from = at.from;
      let to = at.to;
      if (line.text.trim() !== '') {
        from = to = line.to;
        text = '\n' + /^\s*/.exec(line.text)[0] + text;
      }
      view.focus();
      snippet(text)({state, dispatch: (tr) => view.dispatch(tr)}, null, from, to);
    },
    completionOpen: () => completionStatus(view.state) !== null,
    focus: () => view.focus(),
  };
}
