// A local stand-in for the model endpoints of real coding agents, so that they can be tried
// with the editor without an account and without the network: OpenAI-compatible chat
// completions and responses endpoints, an Anthropic-compatible messages endpoint and a
// Gemini-compatible generateContent endpoint, all streaming.
//
//   node model_standin.js PORT [LOG]
//
// It answers as a scripted model would, from the last user message:
//   "edit PATH"    a call of the agent's file-writing tool that writes a line to PATH
//   "change PATH"  a call of its editing tool that replaces "old" with "new" in PATH
//   "run COMMAND"  a call of its shell tool
//   anything else  a short streamed reply
// After a tool's result comes back it says that it is done. Requests and the tools they offer
// go to LOG, one line each, to see what an agent sent. It listens on 127.0.0.1 only.
'use strict';

const http = require('node:http');
const fs = require('node:fs');

const port = Number(process.argv[2] || 8787);
const logFile = process.argv[3];
const log = (line) => { if (logFile) fs.appendFileSync(logFile, line + '\n'); };

// The text of a message's content, whatever shape the API gives it.
const textOf = (content) => {
  if (typeof content === 'string') return content;
  if (!Array.isArray(content)) return '';
  return content.map((p) => (typeof p === 'string' ? p : p.text || '')).join('');
};

// What the scripted model does next: a tool call, or a reply.
function plan(messages, toolNames) {
  const last = messages[messages.length - 1] || {};
  const isToolResult = last.role === 'tool' ||
    (Array.isArray(last.content) && last.content.some((p) => p.type === 'tool_result' || p.type === 'function_response'));
  if (isToolResult) return { text: 'Done. The tool finished.' };
  const said = textOf(last.content);
  const pick = (...names) => names.find((n) => toolNames.includes(n));
  let m;
  if ((m = /\bedit\s+(\S+)/.exec(said))) {
    const tool = pick('write_file', 'Write', 'WriteFile');
    if (tool) return { tool, args: { file_path: m[1], content: 'written by the stand-in model\n' } };
  }
  if ((m = /\bchange\s+(\S+)/.exec(said))) {
    const tool = pick('replace', 'edit', 'Edit');
    if (tool) return { tool, args: { file_path: m[1], old_string: 'old', new_string: 'new' } };
  }
  if ((m = /\brun\s+(.+)$/.exec(said))) {
    const tool = pick('run_shell_command', 'Bash', 'shell', 'exec_command');
    if (tool) return { tool, args: { command: m[1].trim(), description: 'Runs what the user asked' } };
  }
  return { text: `Hello from the stand-in model. You said: ${said.slice(0, 80)}` };
}

const sse = (res) => {
  res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache', connection: 'keep-alive' });
};

function chatCompletions(body, res) {
  const tools = (body.tools || []).map((t) => (t.function || {}).name).filter(Boolean);
  const next = plan(body.messages || [], tools);
  log(`openai ${body.model} tools=${tools.join(',')} -> ${next.tool || 'text'}`);
  const chunk = (delta, finish) => ({ id: 'chatcmpl-standin', object: 'chat.completion.chunk', created: Math.floor(Date.now() / 1000),
    model: body.model || 'standin', choices: [{ index: 0, delta, finish_reason: finish || null }] });
  if (!body.stream) {
    const message = next.tool
      ? { role: 'assistant', content: null, tool_calls: [{ id: 'call_1', type: 'function', function: { name: next.tool, arguments: JSON.stringify(next.args) } }] }
      : { role: 'assistant', content: next.text };
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ id: 'chatcmpl-standin', object: 'chat.completion', created: 0, model: body.model,
      choices: [{ index: 0, message, finish_reason: next.tool ? 'tool_calls' : 'stop' }],
      usage: { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15 } }));
    return;
  }
  sse(res);
  const send = (o) => res.write(`data: ${JSON.stringify(o)}\n\n`);
  send(chunk({ role: 'assistant', content: '' }));
  if (next.tool) {
    send(chunk({ tool_calls: [{ index: 0, id: `call_${Date.now()}`, type: 'function', function: { name: next.tool, arguments: '' } }] }));
    send(chunk({ tool_calls: [{ index: 0, function: { arguments: JSON.stringify(next.args) } }] }));
    send({ ...chunk({}, 'tool_calls'), usage: { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15 } });
  } else {
    for (const word of next.text.split(/(?<= )/)) send(chunk({ content: word }));
    send({ ...chunk({}, 'stop'), usage: { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15 } });
  }
  res.end('data: [DONE]\n\n');
}

function messages(body, res) {
  const tools = (body.tools || []).map((t) => t.name).filter(Boolean);
  const next = plan(body.messages || [], tools);
  log(`anthropic ${body.model} tools=${tools.join(',')} -> ${next.tool || 'text'}`);
  const usage = { input_tokens: 10, output_tokens: 5 };
  if (!body.stream) {
    const content = next.tool ? [{ type: 'tool_use', id: 'toolu_1', name: next.tool, input: next.args }] : [{ type: 'text', text: next.text }];
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ id: 'msg_standin', type: 'message', role: 'assistant', model: body.model, content,
      stop_reason: next.tool ? 'tool_use' : 'end_turn', stop_sequence: null, usage }));
    return;
  }
  sse(res);
  const send = (event, o) => res.write(`event: ${event}\ndata: ${JSON.stringify({ type: event, ...o })}\n\n`);
  send('message_start', { message: { id: `msg_${Date.now()}`, type: 'message', role: 'assistant', model: body.model,
    content: [], stop_reason: null, stop_sequence: null, usage: { input_tokens: 10, output_tokens: 0 } } });
  if (next.tool) {
    send('content_block_start', { index: 0, content_block: { type: 'tool_use', id: `toolu_${Date.now()}`, name: next.tool, input: {} } });
    send('content_block_delta', { index: 0, delta: { type: 'input_json_delta', partial_json: JSON.stringify(next.args) } });
  } else {
    send('content_block_start', { index: 0, content_block: { type: 'text', text: '' } });
    for (const word of next.text.split(/(?<= )/)) send('content_block_delta', { index: 0, delta: { type: 'text_delta', text: word } });
  }
  send('content_block_stop', { index: 0 });
  send('message_delta', { delta: { stop_reason: next.tool ? 'tool_use' : 'end_turn', stop_sequence: null }, usage: { output_tokens: 5 } });
  send('message_stop', {});
  res.end();
}

// The responses API: input items instead of messages, tools as functions.
function responses(body, res) {
  const tools = (body.tools || []).map((t) => t.name || (t.function || {}).name).filter(Boolean);
  const input = Array.isArray(body.input) ? body.input : [{ role: 'user', content: String(body.input || '') }];
  const asMessages = input.map((item) => (item.type === 'function_call_output' ? { role: 'tool', content: item.output }
    : { role: item.role || 'user', content: item.content }));
  const next = plan(asMessages.filter((m) => m.role !== 'system' && m.role !== 'developer'), tools);
  log(`responses ${body.model} tools=${tools.join(',')} -> ${next.tool || 'text'}`);
  sse(res);
  const id = `resp_${Date.now()}`;
  const send = (type, o) => res.write(`event: ${type}\ndata: ${JSON.stringify({ type, ...o })}\n\n`);
  send('response.created', { response: { id, object: 'response', status: 'in_progress', output: [] } });
  let item;
  if (next.tool) {
    const args = next.tool === 'shell' ? { command: ['bash', '-lc', next.args.command] }
      : next.tool === 'exec_command' ? { cmd: next.args.command } : next.args;
    item = { type: 'function_call', id: `fc_${Date.now()}`, call_id: `call_${Date.now()}`, name: next.tool,
      arguments: JSON.stringify(args), status: 'completed' };
  } else {
    item = { type: 'message', id: `msg_${Date.now()}`, role: 'assistant', status: 'completed',
      content: [{ type: 'output_text', text: next.text, annotations: [] }] };
    send('response.output_item.added', { output_index: 0, item: { ...item, status: 'in_progress', content: [] } });
    for (const word of next.text.split(/(?<= )/)) {
      send('response.output_text.delta', { item_id: item.id, output_index: 0, content_index: 0, delta: word });
    }
  }
  send('response.output_item.done', { output_index: 0, item });
  send('response.completed', { response: { id, object: 'response', status: 'completed', output: [item],
    usage: { input_tokens: 10, output_tokens: 5, total_tokens: 15 } } });
  res.end();
}

// Gemini's generateContent and streamGenerateContent: contents of parts, tools as function
// declarations.
function generateContent(body, res, stream) {
  const tools = (body.tools || []).flatMap((t) => (t.functionDeclarations || []).map((f) => f.name));
  const asMessages = (body.contents || []).map((c) => ({
    role: (c.parts || []).some((p) => p.functionResponse) ? 'tool' : c.role,
    content: (c.parts || []).map((p) => ({ text: p.text || '' })),
  }));
  const next = plan(asMessages, tools);
  log(`gemini tools=${tools.join(',')} -> ${next.tool || 'text'}`);
  const part = next.tool ? { functionCall: { name: next.tool, args: next.tool === 'replace'
    ? { file_path: next.args.file_path, old_string: next.args.old_string, new_string: next.args.new_string, instruction: 'Replace old with new' }
    : next.args } } : { text: next.text };
  const answer = { candidates: [{ content: { role: 'model', parts: [part] }, finishReason: 'STOP', index: 0 }],
    usageMetadata: { promptTokenCount: 10, candidatesTokenCount: 5, totalTokenCount: 15 }, modelVersion: 'standin' };
  if (!stream) {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(answer));
    return;
  }
  sse(res);
  res.end(`data: ${JSON.stringify(answer)}\r\n\r\n`);
}

const server = http.createServer((req, res) => {
  let data = '';
  req.on('data', (d) => { data += d; });
  req.on('end', () => {
    const path = req.url.split('?')[0];
    let body = {};
    try { body = data ? JSON.parse(data) : {}; } catch { body = {}; }
    log(`${req.method} ${path}`);
    if (req.method === 'GET' && path.endsWith('/models')) {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ object: 'list', data: [{ id: 'standin', object: 'model', created: 0, owned_by: 'standin' }] }));
    } else if (path.endsWith('/chat/completions')) {
      chatCompletions(body, res);
    } else if (path.endsWith(':streamGenerateContent') || path.endsWith(':generateContent')) {
      generateContent(body, res, path.endsWith(':streamGenerateContent'));
    } else if (path.endsWith('/responses')) {
      responses(body, res);
    } else if (path.endsWith('/messages/count_tokens')) {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ input_tokens: 10 }));
    } else if (path.endsWith('/messages')) {
      messages(body, res);
    } else {
      res.writeHead(404, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ error: { message: `the stand-in has no ${path}` } }));
    }
  });
});
server.listen(port, '127.0.0.1', () => log(`listening on 127.0.0.1:${port}`));
