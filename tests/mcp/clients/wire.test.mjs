// The server's own lines, written by hand: what no client library sends on purpose.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { after, before, test } from 'node:test';

import { binary, refIn, serverArgs, startApps, target } from './harness.mjs';

// A server process and the JSON messages it writes.
class Wire {
  constructor(args = serverArgs()) {
    this.child = spawn(binary, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    this.messages = [];
    this.waiters = [];
    let pending = '';
    this.child.stdout.on('data', (chunk) => {
      pending += chunk;
      for (let end; (end = pending.indexOf('\n')) >= 0; pending = pending.slice(end + 1)) {
        this.messages.push(JSON.parse(pending.slice(0, end)));
        this.waiters.forEach((wake) => wake());
      }
    });
  }
  send(message) {
    this.child.stdin.write((typeof message === 'string' ? message : JSON.stringify(message)) + '\n');
  }
  // The first message, from now on or already seen, that matches; fails after `ms`.
  async next(match, ms = 20000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const found = this.messages.find(match);
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`no matching message among ${JSON.stringify(this.messages).slice(0, 2000)}`);
      await new Promise((resolve) => {
        this.waiters.push(resolve);
        setTimeout(resolve, 100);
      });
    }
  }
  async request(id, method, params = {}) {
    this.send({ jsonrpc: '2.0', id, method, params });
    return this.next((message) => message.id === id && !message.method);
  }
  async initialize() {
    await this.request('init', 'initialize', { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'wire', version: '1' } });
    this.send({ jsonrpc: '2.0', method: 'notifications/initialized' });
  }
  async exit() {
    this.child.stdin.end();
    const [code] = await once(this.child, 'exit');
    return code;
  }
}

let stopApps;
before(async () => (stopApps = await startApps()));
after(async () => stopApps?.());

test('a malformed line is -32700 with a null id, and the server goes on', async () => {
  const wire = new Wire();
  wire.send('{"jsonrpc":"2.0","id":1,"method":');
  const parse = await wire.next((message) => message.error?.code === -32700);
  assert.equal(parse.id, null);
  assert.equal((await wire.request(0, 'ping')).result !== undefined, true);
  assert.equal(await wire.exit(), 0);
});

test('unknown tool -32602, unknown method -32601, unsupported version -32022', async () => {
  const wire = new Wire();
  await wire.initialize();
  assert.equal((await wire.request(-3, 'tools/call', { name: 'rm_rf', arguments: {} })).error.code, -32602);
  assert.equal((await wire.request('m', 'prompts/get', {})).error.code, -32601);
  const old = await wire.request('v', 'tools/list', {
    _meta: { 'io.modelcontextprotocol/protocolVersion': '2099-01-01', 'io.modelcontextprotocol/clientCapabilities': {} },
  });
  assert.equal(old.error.code, -32022);
  assert.deepEqual(old.error.data.requested, '2099-01-01');
  assert.ok(old.error.data.supported.includes('2026-07-28'));
  await wire.exit();
});

test('a cancelled long type_text is never answered, and the next call is', async () => {
  const wire = new Wire();
  await wire.initialize();
  const read = await wire.request(1, 'tools/call', { name: 'read_window', arguments: {} });
  const field = refIn(read.result.content[0].text, target.typeField);
  wire.send({
    jsonrpc: '2.0', id: 'long', method: 'tools/call',
    params: { name: 'type_text', arguments: { text: 'z'.repeat(20000), ref: field }, _meta: { progressToken: 7 } },
  });
  // Cancelled once it is surely typing.
  await wire.next((message) => message.method === 'notifications/progress' && message.params.progress >= 2);
  wire.send({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 'long', reason: 'test' } });
  // What was written before the server read the cancel may still be on its way.
  await new Promise((resolve) => setTimeout(resolve, 200));
  const count = wire.messages.length;
  const after = await wire.request(2, 'tools/call', { name: 'desktop_state', arguments: {} });
  assert.equal(after.result.isError, undefined);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const late = wire.messages.slice(count).filter((message) => message.id === 'long' || message.params?.progressToken === 7);
  assert.deepEqual(late, []);
  await wire.exit();
});

test('stdin closed ends the server with status 0, also with a call still queued', async () => {
  const wire = new Wire();
  await wire.initialize();
  wire.send({ jsonrpc: '2.0', id: 9, method: 'tools/call', params: { name: 'type_text', arguments: { text: 'y'.repeat(5000) } } });
  assert.equal(await wire.exit(), 0);
});

test('bad launch arguments: usage on stderr and status 2', async () => {
  const child = spawn(binary, ['mcp', '--allow'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  let stdout = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  child.stdout.on('data', (chunk) => (stdout += chunk));
  const [code] = await once(child, 'exit');
  assert.equal(code, 2);
  assert.match(stderr, /usage: quorl-computer mcp/);
  assert.equal(stdout, '');
});

test('--help and --version answer on standard output with status 0; serverInfo and hello carry the same version', async () => {
  const run = async (args) => {
    const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    const [code] = await once(child, 'exit');
    return { code, stdout };
  };
  const version = await run(['--version']);
  assert.equal(version.code, 0);
  const [, number] = version.stdout.match(/^quorl-computer (\d+\.\d+\.\d+)\n$/) ?? [];
  assert.ok(number, version.stdout);
  for (const [args, usage] of [[['--help'], /usage: quorl-computer /], [['mcp', '--help'], /usage: quorl-computer mcp /]]) {
    const help = await run(args);
    assert.equal(help.code, 0, args.join(' '));
    assert.match(help.stdout, usage);
  }

  const wire = new Wire();
  const init = await wire.request('init', 'initialize', { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'wire', version: '1' } });
  assert.equal(init.result.serverInfo.version, number);
  await wire.exit();
  const lines = new Wire(target.extraArgs);
  lines.send({ id: 1, cmd: 'hello' });
  assert.equal((await lines.next((message) => message.id === 1)).result.version, number);
  await lines.exit();
});

test('quorl-computer apps lists bundle ids and names, one application a line', async () => {
  const child = spawn(binary, ['apps', ...target.extraArgs], { stdio: ['ignore', 'pipe', 'inherit'] });
  let stdout = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  const [code] = await once(child, 'exit');
  assert.equal(code, 0);
  assert.ok(stdout.split('\n').some((line) => line.startsWith(`${target.app}\t`)), stdout);
});
