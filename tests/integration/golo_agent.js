// A small coding agent for the integration tests, built on the official Agent Client Protocol
// SDK and spoken to over its standard input and output. It follows a fixed script per prompt:
//
// - "fix": streams a reply in chunks, reads main.golo through the client (lines 2 and 3),
//   announces a plan and a tool call, asks permission to run it, and then either runs it
//   (updates with output, writes fixed.golo through the client) or reports it rejected;
//   the first chunk describes the prompt's content blocks as the SDK parsed them.
// - "wait": streams one chunk and holds the turn until the client cancels it.
// - "term": asks permission to run a command (sh -c with the rest of the prompt, or a short
//   script of its own), runs it in a terminal of the client's that a tool call embeds, waits
//   for it, reads its output, releases it and says what it got.
// - anything else: one chunk echoing the text.
'use strict';

const { Readable, Writable } = require('node:stream');

async function main() {
  const acp = await import('@agentclientprotocol/sdk');
  const { methods } = acp;

  let cwd = '';
  const cancelled = new Map();  // session id -> resolve of the turn waiting for a cancel

  const describe = (block) => {
    switch (block.type) {
      case 'text': return `text(${JSON.stringify(block.text)})`;
      case 'resource': return `resource(${block.resource.uri} ${block.resource.mimeType} ${JSON.stringify(block.resource.text)})`;
      case 'resource_link': return `resource_link(${block.uri} ${block.name} ${block.mimeType})`;
      default: return block.type;
    }
  };

  const runInTerminal = async (sessionId, client, update, say, script) => {
    const title = 'Count';
    await update({ sessionUpdate: 'tool_call', toolCallId: 'call-t', title, kind: 'execute', status: 'pending' });
    const answer = await client.request(methods.client.session.requestPermission, {
      sessionId,
      toolCall: { toolCallId: 'call-t', title, kind: 'execute' },
      options: [
        { optionId: 'allow', name: 'Allow', kind: 'allow_once' },
        { optionId: 'reject', name: 'Reject', kind: 'reject_once' },
      ],
    });
    if (answer.outcome.outcome !== 'selected' || answer.outcome.optionId !== 'allow') return { stopReason: 'refusal' };
    const { terminalId } = await client.request(methods.client.terminal.create, {
      sessionId, command: 'sh', args: ['-c', script],
      env: [{ name: 'WORD', value: 'two' }], cwd, outputByteLimit: 1000,
    });
    await update({ sessionUpdate: 'tool_call_update', toolCallId: 'call-t', status: 'in_progress',
      content: [{ type: 'terminal', terminalId }] });
    const exit = await client.request(methods.client.terminal.waitForExit, { sessionId, terminalId });
    const out = await client.request(methods.client.terminal.output, { sessionId, terminalId });
    await client.request(methods.client.terminal.release, { sessionId, terminalId });
    await update({ sessionUpdate: 'tool_call_update', toolCallId: 'call-t', status: 'completed' });
    const status = out.exitStatus ? `exit ${out.exitStatus.exitCode}` : 'running';
    await say(`waited: exit ${exit.exitCode}; output ${JSON.stringify(out.output)}, truncated ${out.truncated}, ${status}`);
    return { stopReason: 'end_turn' };
  };

  const app = acp.agent({ name: 'golo-agent' })
    .onRequest(methods.agent.initialize, ({ params }) => {
      process.stderr.write(`initialize from ${params.clientInfo && params.clientInfo.name}\n`);
      return {
        protocolVersion: acp.PROTOCOL_VERSION,
        agentCapabilities: { promptCapabilities: { embeddedContext: true } },
        agentInfo: { name: 'golo-agent', title: 'Golo Agent', version: '1.0.0' },
        authMethods: [],
      };
    })
    .onRequest(methods.agent.session.new, ({ params }) => {
      cwd = params.cwd;
      return { sessionId: 'golo-1' };
    })
    .onNotification(methods.agent.session.cancel, ({ params }) => {
      const resolve = cancelled.get(params.sessionId);
      if (resolve) resolve();
    })
    .onRequest(methods.agent.session.prompt, async ({ params, client }) => {
      const sessionId = params.sessionId;
      const update = (u) => client.notify(methods.client.session.update, { sessionId, update: u });
      const say = (text) => update({ sessionUpdate: 'agent_message_chunk', content: { type: 'text', text } });
      const first = params.prompt.find((b) => b.type === 'text');
      const word = first ? first.text.trim().split(/\s+/)[0] : '';

      if (word === 'wait') {
        await say('Waiting.');
        await new Promise((resolve) => cancelled.set(sessionId, resolve));
        cancelled.delete(sessionId);
        return { stopReason: 'cancelled' };
      }
      if (word === 'term') {
        const script = first.text.trim().slice(word.length).trim() || 'echo one; echo "$WORD"; exit 4';
        return runInTerminal(sessionId, client, update, say, script);
      }
      if (word !== 'fix') {
        await say(`echo: ${params.prompt.map(describe).join(' ')}`);
        return { stopReason: 'end_turn' };
      }

      await say(`Got ${params.prompt.map(describe).join(' ')}.\n`);
      await update({ sessionUpdate: 'agent_thought_chunk', content: { type: 'text', text: 'Look first.' } });
      const read = await client.request(methods.client.fs.readTextFile,
        { sessionId, path: `${cwd}/main.golo`, line: 2, limit: 2 });
      await say('Lines 2-3:\n```golo\n');
      await say(read.content);
      await say('```\n');
      await update({ sessionUpdate: 'plan', entries: [
        { content: 'Run the tests', priority: 'high', status: 'in_progress' },
        { content: 'Fix what fails', priority: 'medium', status: 'pending' },
      ] });
      await update({ sessionUpdate: 'available_commands_update', availableCommands: [
        { name: 'test', description: 'run the tests', input: { hint: 'package' } },
      ] });
      await update({ sessionUpdate: 'usage_update', used: 1234, size: 200000 });
      const toolCall = {
        toolCallId: 'call-1', title: 'Run tests', kind: 'execute', status: 'pending',
        rawInput: { command: 'golo test\n./...' },
      };
      await update({ sessionUpdate: 'tool_call', ...toolCall });
      const answer = await client.request(methods.client.session.requestPermission, {
        sessionId,
        toolCall: { toolCallId: 'call-1', title: 'Run tests', kind: 'execute', rawInput: toolCall.rawInput },
        options: [
          { optionId: 'allow', name: 'Allow', kind: 'allow_once' },
          { optionId: 'reject', name: 'Reject', kind: 'reject_once' },
        ],
      });
      const allowed = answer.outcome.outcome === 'selected' && answer.outcome.optionId === 'allow';
      if (!allowed) {
        await update({ sessionUpdate: 'tool_call_update', toolCallId: 'call-1', status: 'failed',
          content: [{ type: 'content', content: { type: 'text', text: `not allowed (${answer.outcome.outcome})` } }] });
        return { stopReason: 'refusal' };
      }
      await update({ sessionUpdate: 'tool_call_update', toolCallId: 'call-1', status: 'in_progress',
        content: [{ type: 'content', content: { type: 'text', text: 'ok  golo/shapes' } }] });
      await client.request(methods.client.fs.writeTextFile,
        { sessionId, path: `${cwd}/fixed.golo`, content: 'func area\n  fixed\n' });
      await update({ sessionUpdate: 'tool_call_update', toolCallId: 'call-1', status: 'completed',
        content: [{ type: 'diff', path: `${cwd}/fixed.golo`, oldText: null, newText: 'func area\n  fixed\n' }] });
      await update({ sessionUpdate: 'plan', entries: [
        { content: 'Run the tests', priority: 'high', status: 'completed' },
        { content: 'Fix what fails', priority: 'medium', status: 'completed' },
      ] });
      await say('Done.');
      return { stopReason: 'end_turn' };
    });

  const connection = app.connect(acp.ndJsonStream(Writable.toWeb(process.stdout), Readable.toWeb(process.stdin)));
  process.stderr.write('golo agent listening\n');
  await connection.closed;
}

main().catch((err) => {
  process.stderr.write(`golo agent failed: ${err && err.stack || err}\n`);
  process.exit(1);
});
