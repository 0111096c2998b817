// On the X11 session only: a real application the project did not write, the GTK 3 widget
// factory, read, captured and clicked through the MCP face.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { after, before, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { binary, eventually, kind, pixelsOf, pngSize, refIn, textOf } from './harness.mjs';

const factoryId = 'gtk3-widget-factory';
let factory;
let client;
const call = (name, args = {}) => client.callTool({ name, arguments: args });
const outline = async () => textOf(await call('read_window', { app: factoryId }));

before(async () => {
  if (kind !== 'x11') return;
  factory = spawn('gtk3-widget-factory', [], { stdio: 'ignore' });
  client = new Client({ name: 'quorl-real-apps-test', version: '1.0.0' });
  await client.connect(new StdioClientTransport({
    command: binary, args: ['mcp', '--allow', factoryId], env: process.env, stderr: 'inherit',
  }));
  // Its window and accessibility tree take a while on a loaded machine.
  await eventually(outline, (text) => text.includes('checkbutton'), 30000);
});

after(async () => {
  await client?.close();
  factory?.kill('SIGKILL');
  if (factory) await once(factory, 'exit').catch(() => {});
});

test('the widget factory reads with refs, captures, and takes a click by ref and at pixels', { skip: kind !== 'x11' }, async () => {
  const unchecked = /- checkbox "checkbutton" \[ref=(\d+)\] \(unchecked\)/;
  const first = await outline();
  assert.match(first, /window "[^"]*" \(Widget Factory\)/);
  const ref = refIn(first, unchecked);
  const clicked = await call('click', { ref });
  assert.equal(clicked.isError, undefined, textOf(clicked));
  const checkedAt = new RegExp(`- checkbox "checkbutton" \\[ref=${ref}\\] \\(checked`);
  assert.match(await eventually(outline, (text) => checkedAt.test(text)), checkedAt);

  const shot = await call('screenshot', { app: factoryId });
  assert.equal(shot.isError, undefined, textOf(shot));
  const size = pngSize(shot.content.find((block) => block.type === 'image').data);
  assert.ok(Math.max(size.width, size.height) <= 1568, JSON.stringify(size));

  // The same box again, clicked at the pixels the screenshot shows it at: it unchecks.
  const frame = (await call('inspect', { ref })).structuredContent.frame;
  const pixels = pixelsOf(textOf(shot), { x: frame.x + frame.width / 2, y: frame.y + frame.height / 2 });
  const again = await call('click', { x: Math.round(pixels.x), y: Math.round(pixels.y) });
  assert.equal(again.isError, undefined, textOf(again));
  const uncheckedAt = new RegExp(`- checkbox "checkbutton" \\[ref=${ref}\\] \\(unchecked`);
  assert.match(await eventually(outline, (text) => uncheckedAt.test(text)), uncheckedAt);
});
