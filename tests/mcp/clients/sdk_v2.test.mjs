// The TypeScript SDK v2 client pinned to the stateless 2026-07-28 revision: server/discover at
// connect, the version and capabilities in every request's _meta.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Client } from '@modelcontextprotocol/client';
import { StdioClientTransport } from '@modelcontextprotocol/client/stdio';

import { binary, eventually, refIn, serverArgs, startApps, target, textOf } from './harness.mjs';

let stopApps;
let client;

before(async () => {
  stopApps = await startApps();
  client = new Client(
    { name: 'quorl-sdk-v2-test', version: '1.0.0' },
    { versionNegotiation: { mode: { pin: '2026-07-28' } } },
  );
  await client.connect(new StdioClientTransport({ command: binary, args: serverArgs(), env: process.env, stderr: 'inherit' }));
});

after(async () => {
  await client?.close();
  await stopApps?.();
});

const call = (name, args = {}, options) => client.callTool({ name, arguments: args }, options);

test('the connection is of the stateless revision', () => {
  assert.equal(client.getNegotiatedProtocolVersion(), '2026-07-28');
  assert.match(client.getInstructions() ?? '', /screenshot/);
});

test('tools list, read_window with refs, click by ref and exact typing', async () => {
  const { tools } = await client.listTools();
  assert.equal(tools.length, 12);
  assert.ok(tools.every((tool) => tool.inputSchema.additionalProperties === false));

  const read = async () => textOf(await call('read_window'));
  const ref = refIn(await read(), target.refClick.line);
  const clicked = await call('click', { ref });
  assert.equal(clicked.isError, undefined, textOf(clicked));
  assert.match(await eventually(read, (text) => target.refClick.after.test(text)), target.refClick.after);

  const field = refIn(await read(), target.typeField);
  const text = 'Mañana 9:30 — ok';
  const typed = await call('type_text', { text, ref: field });
  assert.equal(typed.isError, undefined, textOf(typed));
  const fieldLine = (outline) => outline.split('\n').find((candidate) => candidate.includes(`[ref=${field}]`)) ?? '';
  const line = fieldLine(await eventually(read, (outline) => fieldLine(outline).endsWith(`: "${text}"`)));
  assert.ok(line.endsWith(`: "${text}"`), line);
});

test('a non-allowed app and pixels without a screenshot are error results', async () => {
  const other = await call('open_app', { app: target.otherApp });
  assert.equal(other.isError, true);
  assert.match(textOf(other), /--allow/);
  const pixels = await call('click', { x: 5, y: 5 });
  assert.equal(pixels.isError, true);
  assert.match(textOf(pixels), /call screenshot first/);
});

test('progress arrives and the result comes after it', async () => {
  const field = refIn(textOf(await call('read_window')), target.typeField);
  const seen = [];
  const result = await call('type_text', { text: 'q'.repeat(70), ref: field }, { onprogress: (progress) => seen.push(progress) });
  assert.equal(result.isError, undefined, textOf(result));
  assert.ok(seen.length >= 2, JSON.stringify(seen));
});

test('an unknown tool is an error', async () => {
  await assert.rejects(call('no_such_tool'));
});
