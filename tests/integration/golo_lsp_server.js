// A small language server for the integration tests, built on the reference protocol library.
// It understands a toy outline language: "type Name" and "func name" at the start of a line
// open a symbol; indented "field name" and "var name" lines belong to the symbol above them.
// It publishes an error for every "bad" in a document, completes the document's words plus
// "println", and answers hover, definition, references and both symbol forms from the text.
// It renames a word in every open document (keywords refused), formats indentation and
// trailing blanks, offers to replace "bad" with "good" and to shout the first line (a command
// that asks the client to apply the edit), gives signature help inside calls and highlights a
// word's occurrences (those after a keyword count as written).
// Once initialised it asks the client for its configuration and registers a capability,
// and reports what it learnt as log messages once a document is open.
//
// For the tests of the editor's side: GOLO_LSP_SYNC chooses how documents are synchronised
// ("full", the default, "incremental" or "none"); every change of a document whose URI holds
// the text of GOLO_LSP_ECHO is followed by a log message "text <uri> <the text as JSON>" with
// the text the server now holds, so a test can compare it with the editor's (GOLO_LSP_HELD names
// a file that gets that text instead, for tests that do not see the log); completion on a line that holds "slow" answers only after GOLO_LSP_SLOW_MS milliseconds, or
// when the client cancels it, which the change log records.
// GOLO_LSP_NEVER names methods, comma-separated, that are never answered; GOLO_LSP_STALE=1 makes
// every versioned edit name the version before the one the server holds; GOLO_LSP_RENAME_FILE=1
// makes a rename also rename the file it was asked in to the new name with its extension.
'use strict';

const {
  createConnection,
  ProposedFeatures,
  TextDocuments,
  TextDocumentSyncKind,
  DiagnosticSeverity,
  CompletionItemKind,
  SymbolKind,
  DidChangeConfigurationNotification,
  MarkupKind,
  ResponseError,
  CodeActionKind,
  DocumentHighlightKind,
} = require('vscode-languageserver/node');
const { TextDocument } = require('vscode-languageserver-textdocument');

// Started as "golo lsp": the transport is standard input and output.
const connection = createConnection(ProposedFeatures.all, process.stdin, process.stdout);
const documents = new TextDocuments(TextDocument);

// A handler for a method, or one that never answers when GOLO_LSP_NEVER names the method.
const never = new Set((process.env.GOLO_LSP_NEVER || '').split(',').filter(Boolean));
function answering(method, handler) {
  return never.has(method) ? () => new Promise(() => {}) : handler;
}
// The version a versioned edit names.
function versionOf(doc) {
  return process.env.GOLO_LSP_STALE ? doc.version - 1 : doc.version;
}

// What the server learnt from the client, told back as log messages when the first document
// opens, by which time the client listens for them.
const facts = [];
let learnt = Promise.resolve();

const syncKinds = { full: TextDocumentSyncKind.Full, incremental: TextDocumentSyncKind.Incremental, none: TextDocumentSyncKind.None };

connection.onInitialize((params) => {
  facts.push(`root ${params.rootUri} client ${params.clientInfo && params.clientInfo.name}`);
  return {
    capabilities: {
      textDocumentSync: syncKinds[process.env.GOLO_LSP_SYNC || 'full'],
      completionProvider: {},
      hoverProvider: true,
      definitionProvider: true,
      typeDefinitionProvider: true,
      implementationProvider: true,
      referencesProvider: true,
      documentSymbolProvider: true,
      workspaceSymbolProvider: true,
      renameProvider: { prepareProvider: true },
      documentFormattingProvider: true,
      documentRangeFormattingProvider: true,
      codeActionProvider: { codeActionKinds: [CodeActionKind.QuickFix, CodeActionKind.RefactorRewrite] },
      executeCommandProvider: { commands: ['golo.shout'] },
      signatureHelpProvider: { triggerCharacters: ['(', ','], retriggerCharacters: [')'] },
      documentHighlightProvider: true,
    },
  };
});

connection.onInitialized(() => {
  learnt = (async () => {
    const settings = await connection.workspace.getConfiguration([{ section: 'golo' }, { section: 'golo.format' }]);
    facts.push(`configuration ${JSON.stringify(settings)}`);
    await connection.client.register(DidChangeConfigurationNotification.type, undefined);
    facts.push('registered');
  })();
});

// Tests and benchmarks follow the server through this log: each document it opens, and the
// length and version of every text it takes.
const changeLog = process.env.GOLO_LSP_LOG;

let told = false;
documents.onDidOpen(async (e) => {
  logChange(`open ${e.document.uri}`);
  if (told) return;
  told = true;
  await learnt;
  for (const fact of facts) connection.console.log(fact);
});

// Positions are in UTF-16 code units, which is how JavaScript strings count.
function validate(doc) {
  const diagnostics = [];
  doc.getText().split('\n').forEach((line, i) => {
    for (let at = line.indexOf('bad'); at >= 0; at = line.indexOf('bad', at + 1)) {
      diagnostics.push({
        range: { start: { line: i, character: at }, end: { line: i, character: at + 3 } },
        severity: DiagnosticSeverity.Error,
        source: 'golo',
        message: `bad word in version ${doc.version}`,
      });
    }
  });
  connection.sendDiagnostics({ uri: doc.uri, diagnostics });
}
documents.onDidChangeContent((change) => {
  validate(change.document);
  logChange(`${change.document.getText().length} ${change.document.version}`);
  const echo = process.env.GOLO_LSP_ECHO;
  if (echo && change.document.uri.includes(echo)) connection.console.log(`text ${change.document.uri} ${JSON.stringify(change.document.getText())}`);
  // GOLO_LSP_HELD names a file that always holds the text of the last document changed.
  if (process.env.GOLO_LSP_HELD) require('fs').writeFileSync(process.env.GOLO_LSP_HELD, change.document.getText());
});
documents.onDidClose((e) => connection.sendDiagnostics({ uri: e.document.uri, diagnostics: [] }));

// The run of word characters around the position, as a range of its line and as text.
function wordRangeAt(doc, position) {
  const line = doc.getText().split('\n')[position.line] || '';
  let from = position.character;
  let to = position.character;
  while (from > 0 && /\w/.test(line[from - 1])) from--;
  while (to < line.length && /\w/.test(line[to])) to++;
  return { start: { line: position.line, character: from }, end: { line: position.line, character: to } };
}

function wordAt(doc, position) {
  const range = wordRangeAt(doc, position);
  return (doc.getText().split('\n')[position.line] || '').slice(range.start.character, range.end.character);
}

function occurrences(doc, word) {
  const found = [];
  if (!word) return found;
  const pattern = new RegExp(`\\b${word}\\b`, 'g');
  doc.getText().split('\n').forEach((line, i) => {
    for (let m = pattern.exec(line); m; m = pattern.exec(line)) {
      found.push({ uri: doc.uri, range: { start: { line: i, character: m.index }, end: { line: i, character: m.index + word.length } } });
    }
  });
  return found;
}

function logChange(line) {
  if (changeLog) require('fs').appendFileSync(changeLog, `${line}\n`);
}

// Waits the slow answer's time, or until the client cancels the request.
function slowly(token) {
  return new Promise((resolve) => {
    const cancelled = () => {
      logChange('cancelled completion');
      resolve();
    };
    // The cancellation may have been read with the request, before this handler ran.
    if (token.isCancellationRequested) return cancelled();
    const timer = setTimeout(resolve, Number(process.env.GOLO_LSP_SLOW_MS || 0));
    token.onCancellationRequested(() => {
      clearTimeout(timer);
      cancelled();
    });
  });
}

connection.onCompletion(async (params, token) => {
  const doc = documents.get(params.textDocument.uri);
  // The change log records that a slow answer has begun, so that a test cancels it only then.
  if (doc && (doc.getText().split('\n')[params.position.line] || '').includes('slow')) {
    logChange('slow completion');
    await slowly(token);
  }
  const words = new Set(doc ? doc.getText().match(/\w+/g) || [] : []);
  const items = [...words].sort().map((w) => ({ label: w, kind: CompletionItemKind.Text }));
  items.push({ label: 'println', kind: CompletionItemKind.Function, insertText: 'println(${1:value})$0' });
  return { isIncomplete: false, items };
});

connection.onHover((params) => {
  const doc = documents.get(params.textDocument.uri);
  const word = doc && wordAt(doc, params.position);
  if (!word) return null;
  return { contents: { kind: MarkupKind.Markdown, value: `**${word}** at ${params.position.line}:${params.position.character}` } };
});

connection.onDefinition((params) => {
  const doc = documents.get(params.textDocument.uri);
  const found = doc ? occurrences(doc, wordAt(doc, params.position)) : [];
  return found.length ? found[0] : null;
});
connection.onTypeDefinition(() => null);
connection.onImplementation((params) => {
  const doc = documents.get(params.textDocument.uri);
  return doc ? occurrences(doc, wordAt(doc, params.position)) : [];
});

connection.onReferences((params) => {
  const doc = documents.get(params.textDocument.uri);
  const found = doc ? occurrences(doc, wordAt(doc, params.position)) : [];
  return params.context.includeDeclaration ? found : found.slice(1);
});

const kinds = { type: SymbolKind.Struct, func: SymbolKind.Function, field: SymbolKind.Field, var: SymbolKind.Variable };

function outline(doc) {
  const symbols = [];
  doc.getText().split('\n').forEach((line, i) => {
    const m = /^(\s*)(type|func|field|var) (\w+)/.exec(line);
    if (!m) return;
    const start = m[1].length + m[2].length + 1;
    const node = {
      name: m[3],
      kind: kinds[m[2]],
      range: { start: { line: i, character: 0 }, end: { line: i, character: line.length } },
      selectionRange: { start: { line: i, character: start }, end: { line: i, character: start + m[3].length } },
      children: [],
    };
    if (m[1].length > 0 && symbols.length > 0) {
      symbols[symbols.length - 1].children.push(node);
    } else {
      symbols.push(node);
    }
  });
  return symbols;
}

connection.onDocumentSymbol((params) => {
  const doc = documents.get(params.textDocument.uri);
  return doc ? outline(doc) : null;
});

connection.onWorkspaceSymbol((params) => {
  const found = [];
  for (const doc of documents.all()) {
    for (const top of outline(doc)) {
      for (const [node, container] of [[top, undefined], ...top.children.map((c) => [c, top.name])]) {
        if (node.name.toLowerCase().includes(params.query.toLowerCase())) {
          found.push({ name: node.name, kind: node.kind, containerName: container, location: { uri: doc.uri, range: node.selectionRange } });
        }
      }
    }
  }
  return found;
});

const keywords = new Set(['type', 'func', 'field', 'var']);

connection.onPrepareRename(answering('textDocument/prepareRename', (params) => {
  const doc = documents.get(params.textDocument.uri);
  const word = doc && wordAt(doc, params.position);
  if (!word) return null;
  if (keywords.has(word)) throw new ResponseError(-32803, `cannot rename the keyword ${word}`);
  return { range: wordRangeAt(doc, params.position), placeholder: word };
}));

connection.onRenameRequest(answering('textDocument/rename', (params) => {
  const doc = documents.get(params.textDocument.uri);
  const word = doc && wordAt(doc, params.position);
  if (!word) return null;
  const documentChanges = [];
  for (const d of documents.all()) {
    const edits = occurrences(d, word).map((o) => ({ range: o.range, newText: params.newName }));
    if (edits.length) documentChanges.push({ textDocument: { uri: d.uri, version: versionOf(d) }, edits });
  }
  if (process.env.GOLO_LSP_RENAME_FILE) {
    const newUri = doc.uri.replace(/[^/]*(\.\w+)$/, `${params.newName}$1`);
    documentChanges.push({ kind: 'rename', oldUri: doc.uri, newUri });
  }
  return { documentChanges };
}));

// Indentation in the client's units, trailing blanks removed, for the lines from first to last.
function formatLines(doc, options, first, last) {
  const unit = options.insertSpaces ? ' '.repeat(options.tabSize) : '\t';
  const edits = [];
  doc.getText().split('\n').forEach((line, i) => {
    if (i < first || i > last) return;
    const indent = /^[ \t]*/.exec(line)[0];
    const width = [...indent].reduce((w, c) => w + (c === '\t' ? options.tabSize : 1), 0);
    const wanted = unit.repeat(Math.floor(width / options.tabSize)) + ' '.repeat(width % options.tabSize) + line.slice(indent.length).trimEnd();
    if (wanted !== line) edits.push({ range: { start: { line: i, character: 0 }, end: { line: i, character: line.length } }, newText: wanted });
  });
  return edits;
}
connection.onDocumentFormatting(answering('textDocument/formatting', (params) => {
  const doc = documents.get(params.textDocument.uri);
  return doc ? formatLines(doc, params.options, 0, Infinity) : null;
}));
connection.onDocumentRangeFormatting((params) => {
  const doc = documents.get(params.textDocument.uri);
  return doc ? formatLines(doc, params.options, params.range.start.line, params.range.end.line) : null;
});

connection.onCodeAction((params) => {
  const actions = [];
  for (const d of params.context.diagnostics) {
    if (!d.message.startsWith('bad word')) continue;
    actions.push({
      title: 'Replace bad with good',
      kind: CodeActionKind.QuickFix,
      isPreferred: true,
      diagnostics: [d],
      edit: { changes: { [params.textDocument.uri]: [{ range: d.range, newText: 'good' }] } },
    });
  }
  actions.push({
    title: 'Shout the first line',
    kind: CodeActionKind.RefactorRewrite,
    command: { title: 'Shout the first line', command: 'golo.shout', arguments: [params.textDocument.uri] },
  });
  return actions;
});

connection.onExecuteCommand(async (params) => {
  if (params.command !== 'golo.shout') throw new ResponseError(-32602, `unknown command ${params.command}`);
  const doc = documents.get(params.arguments[0]);
  if (!doc) return { applied: false };
  const first = doc.getText().split('\n')[0];
  const answer = await connection.workspace.applyEdit({
    label: 'Shout',
    edit: {
      documentChanges: [{
        textDocument: { uri: doc.uri, version: versionOf(doc) },
        edits: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: first.length } }, newText: first.toUpperCase() }],
      }],
    },
  });
  return { applied: answer.applied, failureReason: answer.failureReason };
});

// The call the position is in: the name before the last unclosed parenthesis, one parameter
// per comma typed so far and one more.
connection.onSignatureHelp((params) => {
  const doc = documents.get(params.textDocument.uri);
  const line = ((doc && doc.getText().split('\n')[params.position.line]) || '').slice(0, params.position.character);
  let depth = 0;
  let open = -1;
  for (let i = line.length - 1; i >= 0 && open < 0; i--) {
    if (line[i] === ')') depth++;
    if (line[i] === '(') depth === 0 ? (open = i) : depth--;
  }
  if (open < 0) return null;
  const name = /(\w*)$/.exec(line.slice(0, open))[1];
  const active = (line.slice(open + 1).match(/,/g) || []).length;
  const names = Array.from({ length: active + 1 }, (_, i) => `p${i + 1}`);
  const label = `${name}(${names.join(', ')})`;
  let at = name.length + 1;
  const parameters = names.map((p) => {
    const place = [at, at + p.length];
    at += p.length + 2;
    return { label: place };
  });
  return { signatures: [{ label, documentation: { kind: MarkupKind.PlainText, value: `calls ${name}` }, parameters }], activeSignature: 0, activeParameter: active };
});

connection.onDocumentHighlight((params) => {
  const doc = documents.get(params.textDocument.uri);
  const word = doc && wordAt(doc, params.position);
  if (!word) return null;
  const lines = doc.getText().split('\n');
  return occurrences(doc, word).map((o) => {
    const before = lines[o.range.start.line].slice(0, o.range.start.character).trim();
    return { range: o.range, kind: keywords.has(before) ? DocumentHighlightKind.Write : DocumentHighlightKind.Read };
  });
});

documents.listen(connection);
connection.listen();
