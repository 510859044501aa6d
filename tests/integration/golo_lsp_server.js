// A small language server for the integration tests, built on the reference protocol library.
// It understands a toy outline language: "type Name" and "func name" at the start of a line
// open a symbol; indented "field name" and "var name" lines belong to the symbol above them.
// It publishes an error for every "bad" in a document, completes the document's words plus
// "println", and answers hover, definition, references and both symbol forms from the text.
// Once initialised it asks the client for its configuration and registers a capability,
// and reports what it learnt as log messages once a document is open.
//
// For the tests of the editor's side: GOLO_LSP_SYNC chooses how documents are synchronised
// ("full", the default, "incremental" or "none"); every change of a document whose URI holds
// the text of GOLO_LSP_ECHO is followed by a log message "text <uri> <the text as JSON>" with
// the text the server now holds, so a test can compare it with the editor's; completion on a line that holds "slow" answers only after GOLO_LSP_SLOW_MS milliseconds, or
// when the client cancels it, which the change log records.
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
} = require('vscode-languageserver/node');
const { TextDocument } = require('vscode-languageserver-textdocument');

// Started as "golo lsp": the transport is standard input and output.
const connection = createConnection(ProposedFeatures.all, process.stdin, process.stdout);
const documents = new TextDocuments(TextDocument);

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
});
documents.onDidClose((e) => connection.sendDiagnostics({ uri: e.document.uri, diagnostics: [] }));

function wordAt(doc, position) {
  const line = doc.getText().split('\n')[position.line] || '';
  let from = position.character;
  let to = position.character;
  while (from > 0 && /\w/.test(line[from - 1])) from--;
  while (to < line.length && /\w/.test(line[to])) to++;
  return line.slice(from, to);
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
  logChange('slow completion');
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, Number(process.env.GOLO_LSP_SLOW_MS || 0));
    token.onCancellationRequested(() => {
      clearTimeout(timer);
      logChange('cancelled completion');
      resolve();
    });
  });
}

connection.onCompletion(async (params, token) => {
  const doc = documents.get(params.textDocument.uri);
  if (doc && (doc.getText().split('\n')[params.position.line] || '').includes('slow')) await slowly(token);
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

documents.listen(connection);
connection.listen();
