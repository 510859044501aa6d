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
// - "edit": asks permission for an edit whose tool call it has not announced, showing the diff,
//   with its lasting option first as real agents order them; writes the file when allowed and
//   sends the diff twice (with the call and with its end), as some agents do.
// - "flood N": N distinct tool calls as fast as the pipe takes them, then a last chunk.
// - "read PATH": reads the file through the client and says what it got, or the error's code.
// - anything else: one chunk echoing the text.
//
// More behaviour is taught through GOLO_AGENT_CONFIG, a JSON object:
//   authMethods     the login methods it lists (by default none)
//   requireAuth     answer session/new (and prompts) with "authentication required" until an
//                   authenticate request names one of the methods
//   modes, models, configOptions   offered with the session; set_mode, set_model and
//                   set_config_option change them and the agent says so with its updates
//   sessions        earlier conversations: { sessionId, title, updatedAt, replay: [updates] };
//                   listed with session/list, reopened with session/load (replaying them) or
//                   session/resume
//   capabilities    merged into agentCapabilities (loadSession, sessionCapabilities)
//   title           a title sent with session_info_update when the first prompt arrives
'use strict';

const { Readable, Writable } = require('node:stream');

async function main() {
  const acp = await import('@agentclientprotocol/sdk');
  const { methods } = acp;

  let cwd = '';
  const cancelled = new Map();  // session id -> resolve of the turn waiting for a cancel
  const config = process.env.GOLO_AGENT_CONFIG ? JSON.parse(process.env.GOLO_AGENT_CONFIG) : {};
  let loggedIn = !config.requireAuth;
  let titled = false;
  const modes = config.modes ? JSON.parse(JSON.stringify(config.modes)) : undefined;
  const models = config.models ? JSON.parse(JSON.stringify(config.models)) : undefined;
  const configOptions = config.configOptions ? JSON.parse(JSON.stringify(config.configOptions)) : undefined;
  const setup = () => {
    const out = {};
    if (modes) out.modes = modes;
    if (models) out.models = models;
    if (configOptions) out.configOptions = configOptions;
    return out;
  };
  const needLogin = () => {
    if (!loggedIn) throw acp.RequestError.authRequired();
  };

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

  const edit = async (sessionId, client, update, say) => {
    const path = `${cwd}/edited.golo`;
    const diff = { type: 'diff', path, oldText: 'func area\n  old\n', newText: 'func area\n  new\n' };
    const toolCall = { toolCallId: 'call-e', title: 'Edit edited.golo', kind: 'edit', status: 'pending',
      content: [diff], locations: [{ path, line: 1 }] };
    const answer = await client.request(methods.client.session.requestPermission, {
      sessionId, toolCall,
      options: [
        { optionId: 'always', name: 'Always Allow', kind: 'allow_always' },
        { optionId: 'once', name: 'Allow', kind: 'allow_once' },
        { optionId: 'reject', name: 'Reject', kind: 'reject_once' },
      ],
    });
    const chosen = answer.outcome.outcome === 'selected' ? answer.outcome.optionId : 'cancelled';
    if (chosen !== 'once' && chosen !== 'always') {
      await update({ sessionUpdate: 'tool_call_update', toolCallId: 'call-e', status: 'failed' });
      await say(`not edited (${chosen})`);
      return { stopReason: 'end_turn' };
    }
    await client.request(methods.client.fs.writeTextFile, { sessionId, path, content: diff.newText });
    await update({ sessionUpdate: 'tool_call_update', toolCallId: 'call-e', status: 'completed', content: [diff] });
    await say(`edited (${chosen})`);
    return { stopReason: 'end_turn' };
  };

  const flood = async (update, say, count) => {
    for (let i = 0; i < count; i++) {
      update({ sessionUpdate: 'tool_call', toolCallId: `flood-${i}`, title: `Read file ${i}`, kind: 'read',
        status: 'completed', rawInput: { path: `/p/file-${i}.golo` },
        content: [{ type: 'content', content: { type: 'text', text: `contents of file ${i}` } }] });
      // Let the pipe drain now and then, so the flood is as fast as the reader takes it.
      if (i % 1000 === 999) await new Promise((resolve) => setImmediate(resolve));
    }
    await say(`flooded ${count}`);
    return { stopReason: 'end_turn' };
  };

  const app = acp.agent({ name: 'golo-agent' })
    .onRequest(methods.agent.initialize, ({ params }) => {
      process.stderr.write(`initialize from ${params.clientInfo && params.clientInfo.name}\n`);
      return {
        protocolVersion: acp.PROTOCOL_VERSION,
        agentCapabilities: { promptCapabilities: { embeddedContext: true }, ...(config.capabilities || {}) },
        agentInfo: { name: 'golo-agent', title: 'Golo Agent', version: '1.0.0' },
        authMethods: config.authMethods || [],
      };
    })
    .onRequest(methods.agent.authenticate, ({ params }) => {
      const known = (config.authMethods || []).some((m) => m.id === params.methodId);
      if (!known) throw acp.RequestError.invalidParams(undefined, `no login method ${params.methodId}`);
      loggedIn = true;
      return {};
    })
    .onRequest(methods.agent.session.new, ({ params }) => {
      needLogin();
      cwd = params.cwd;
      return { sessionId: 'golo-1', ...setup() };
    })
    .onRequest(methods.agent.session.list, ({ params }) => ({
      sessions: (config.sessions || []).map((s) => ({ sessionId: s.sessionId, cwd: params.cwd || cwd,
        title: s.title, updatedAt: s.updatedAt })),
    }))
    .onRequest(methods.agent.session.load, async ({ params, client }) => {
      cwd = params.cwd;
      const earlier = (config.sessions || []).find((s) => s.sessionId === params.sessionId);
      if (!earlier) throw acp.RequestError.resourceNotFound(params.sessionId);
      for (const u of earlier.replay || []) {
        await client.notify(methods.client.session.update, { sessionId: params.sessionId, update: u });
      }
      return setup();
    })
    .onRequest(methods.agent.session.resume, ({ params }) => {
      cwd = params.cwd;
      if (!(config.sessions || []).some((s) => s.sessionId === params.sessionId)) {
        throw acp.RequestError.resourceNotFound(params.sessionId);
      }
      return setup();
    })
    .onRequest(methods.agent.session.setMode, async ({ params, client }) => {
      if (!modes || !modes.availableModes.some((m) => m.id === params.modeId)) {
        throw acp.RequestError.invalidParams(undefined, `no mode ${params.modeId}`);
      }
      modes.currentModeId = params.modeId;
      await client.notify(methods.client.session.update, { sessionId: params.sessionId,
        update: { sessionUpdate: 'current_mode_update', currentModeId: params.modeId } });
      return {};
    })
    .onRequest('session/set_model', (p) => p, ({ params }) => {
      if (!models || !models.availableModels.some((m) => m.modelId === params.modelId)) {
        throw acp.RequestError.invalidParams(undefined, `no model ${params.modelId}`);
      }
      models.currentModelId = params.modelId;
      return {};
    })
    .onRequest(methods.agent.session.setConfigOption, ({ params }) => {
      const option = (configOptions || []).find((o) => o.id === params.configId);
      if (!option) throw acp.RequestError.invalidParams(undefined, `no option ${params.configId}`);
      option.currentValue = params.value;
      return { configOptions };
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
      const rest = first ? first.text.trim().slice(word.length).trim() : '';
      needLogin();
      if (config.title && !titled) {
        titled = true;
        await update({ sessionUpdate: 'session_info_update', title: config.title });
      }
      if (word === 'mode') {
        await say(`mode ${modes ? modes.currentModeId : 'none'}, model ${models ? models.currentModelId : 'none'}, ` +
          `options ${JSON.stringify((configOptions || []).map((o) => [o.id, o.currentValue]))}`);
        return { stopReason: 'end_turn' };
      }
      if (word === 'edit') return edit(sessionId, client, update, say);
      if (word === 'flood') return flood(update, say, Number(rest) || 1000);
      if (word === 'read') {
        try {
          const got = await client.request(methods.client.fs.readTextFile, { sessionId, path: rest });
          await say(`read ${JSON.stringify(got.content)}`);
        } catch (err) {
          await say(`read failed ${err.code}: ${err.message}`);
        }
        return { stopReason: 'end_turn' };
      }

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
