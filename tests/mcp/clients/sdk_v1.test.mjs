// The TypeScript SDK v1 client over the initialize handshake: the tools a host would use, as a
// host would use them.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { binary, eventually, pixelsOf, pngSize, refIn, serverArgs, startApps, target, textOf } from './harness.mjs';

let stopApps;
let client;

before(async () => {
  stopApps = await startApps();
  client = new Client({ name: 'quorl-sdk-v1-test', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command: binary, args: serverArgs(), env: process.env, stderr: 'inherit' }));
});

after(async () => {
  await client?.close();
  await stopApps?.();
});

// What the model reads in each family of hosts: some pass it the content blocks, others pass it
// structuredContent whenever a result has one.
const views = {
  // Desktop JSON hosts: the text blocks.
  content: (result) => textOf(result),
  // Coding CLIs and editors: structuredContent as JSON when it is there, else the text blocks.
  structured: (result) => (result.structuredContent ? JSON.stringify(result.structuredContent) : textOf(result)),
};

const call = (name, args = {}, options) => client.callTool({ name, arguments: args }, undefined, options);

async function outline() {
  const result = await call('read_window');
  assert.equal(result.isError, undefined, textOf(result));
  return textOf(result);
}

test('the handshake names the server and its instructions', () => {
  assert.equal(client.getServerVersion().name, 'quorl-computer');
  assert.match(client.getInstructions(), /read_window/);
  assert.match(client.getInstructions(), new RegExp(`Allowed: ${target.app.replaceAll('.', '\\.')}`));
});

test('tools list: twelve tools with closed schemas', async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), [
    'list_apps', 'app_info', 'open_app', 'read_window', 'screenshot', 'inspect',
    'click', 'type_text', 'press_key', 'scroll', 'drag', 'desktop_state',
  ]);
  for (const tool of tools) assert.equal(tool.inputSchema.additionalProperties, false, tool.name);
});

test('read_window gives an outline with refs, and the facts line and _meta', async () => {
  const result = await call('read_window');
  assert.match(textOf(result), /\[ref=1\]/);
  assert.match(textOf(result), /\nDesktop: front app /);
  assert.ok(result._meta['computer.quorl/facts'].layoutHash);
});

test('click by ref takes effect', async () => {
  const ref = refIn(await outline(), target.refClick.line);
  const result = await call('click', { ref });
  assert.equal(result.isError, undefined, textOf(result));
  assert.match(await eventually(outline, (text) => target.refClick.after.test(text)), target.refClick.after);
});

test('type_text types exactly the text', async () => {
  const ref = refIn(await outline(), target.typeField);
  const text = 'Grüße, 世界 #42';
  const result = await call('type_text', { text, ref });
  assert.equal(result.isError, undefined, textOf(result));
  assert.match(textOf(result), /^Typed 13 characters\./);
  const fieldLine = (text) => text.split('\n').find((candidate) => candidate.includes(`[ref=${ref}]`)) ?? '';
  const line = fieldLine(await eventually(outline, (read) => fieldLine(read).endsWith(`: "${text}"`)));
  assert.ok(line.endsWith(`: "${text}"`), line);
});

test('screenshot decodes and keeps to maxEdge; a click at its pixels lands on the element drawn there, an older one\'s are refused', async () => {
  const shot = await call('screenshot', { maxEdge: 640 });
  assert.equal(shot.isError, undefined, textOf(shot));
  assert.equal(shot.structuredContent, undefined);
  const image = shot.content.find((block) => block.type === 'image');
  assert.equal(image.mimeType, 'image/png');
  const size = pngSize(image.data);
  assert.ok(Math.max(size.width, size.height) <= 640, JSON.stringify(size));
  assert.match(textOf(shot), new RegExp(`${size.width}x${size.height} pixels`));

  const whole = await call('screenshot');
  const wholeSize = pngSize(whole.content.find((block) => block.type === 'image').data);
  assert.ok(Math.max(wholeSize.width, wholeSize.height) <= 1568 && wholeSize.width * wholeSize.height <= 1_150_000);
  assert.ok(wholeSize.bytes < 750_000);

  const ref = refIn(await outline(), target.checkBox);
  const inspected = await call('inspect', { ref });
  const frame = inspected.structuredContent.frame;
  const centre = { x: frame.x + frame.width / 2, y: frame.y + frame.height / 2 };
  const pixels = pixelsOf(textOf(whole), centre);
  // inspect gives the frame in the latest screenshot's pixels too, and they agree.
  const wholeId = Number(textOf(whole).match(/^Screenshot (\d+):/)[1]);
  const pixelFrame = inspected.structuredContent.pixelFrame;
  assert.equal(pixelFrame.screenshot, wholeId);
  assert.ok(Math.abs(pixelFrame.x + pixelFrame.width / 2 - pixels.x) < 1, JSON.stringify(pixelFrame));

  // The first screenshot's pixels are refused now that a newer one exists.
  const firstId = Number(textOf(shot).match(/^Screenshot (\d+):/)[1]);
  const stale = await call('click', { x: 1, y: 1, screenshot: firstId });
  assert.equal(stale.isError, true);
  assert.match(textOf(stale), /stale_screenshot: .*take a new screenshot/);

  const clicked = await call('click', { x: Math.round(pixels.x), y: Math.round(pixels.y), screenshot: wholeId });
  assert.equal(clicked.isError, undefined, textOf(clicked));
  assert.match(textOf(clicked), /^Clicked \w+ "Remember me"\./);
  const checked = /"Remember me" \[ref=\d+\] \(checked\b/;
  assert.match(await eventually(outline, (text) => checked.test(text)), checked);
});

test('an application that is not allowed is an error result that says how to allow it', async () => {
  const result = await call('read_window', { app: target.otherApp });
  assert.equal(result.isError, true);
  assert.match(textOf(result), /is not an allowed application/);
  assert.match(textOf(result), /"--allow"/);
});

test('progress notifications arrive for a long type_text', async () => {
  const ref = refIn(await outline(), target.typeField);
  const seen = [];
  const result = await call('type_text', { text: 'p'.repeat(90), ref }, { onprogress: (progress) => seen.push(progress) });
  assert.equal(result.isError, undefined, textOf(result));
  assert.ok(seen.length >= 3, JSON.stringify(seen));
  assert.match(seen[0].message, /started/);
  for (let index = 1; index < seen.length; index++) assert.ok(seen[index].progress > seen[index - 1].progress);
});

test('an unknown tool is JSON-RPC error -32602', async () => {
  await assert.rejects(call('format_disk'), (error) => error.code === -32602);
});

test('arguments that break a rule come back as an error result naming the argument and the rule', async () => {
  const cases = [
    [{ ref: 'one' }, /arguments\.ref must be an integer/],
    [{ x: 10 }, /x and y go together/],
    [{ ref: 1, x: 1, y: 1 }, /click takes ref, or x and y, not both/],
  ];
  for (const [args, rule] of cases) {
    const result = await call('click', args);
    assert.equal(result.isError, true, JSON.stringify(args));
    assert.match(textOf(result), rule);
    assert.match(textOf(result), /Next: correct the arguments/);
  }
});

test('every host family shows the model the whole answer', async () => {
  const read = await call('read_window');
  const ref = refIn(textOf(read), target.checkBox);
  const cases = [
    { what: 'read_window', result: read, says: [/\[ref=\d+\]/, /Remember me/, /Desktop: front app/] },
    { what: 'a click', result: await call('click', { ref }), says: [/Clicked /, /Desktop: front app/] },
    { what: 'a stale ref', result: await call('click', { ref: 9999 }), says: [/stale_ref/, /Next: call read_window/, /Desktop: /] },
    {
      what: 'an application that is not allowed',
      result: await call('read_window', { app: target.otherApp }),
      says: [/is not an allowed application/, /"--allow"/, /Desktop: /],
    },
    { what: 'inspect', result: await call('inspect', { ref }), says: [/Remember me/, /Desktop: /] },
    { what: 'list_apps', result: await call('list_apps'), says: [new RegExp(target.app.replaceAll('.', '\\.')), /Desktop: /] },
    { what: 'desktop_state', result: await call('desktop_state'), says: [/Desktop: front app/] },
  ];
  for (const { what, result, says } of cases) {
    for (const [host, view] of Object.entries(views)) {
      for (const pattern of says) assert.match(view(result), pattern, `${what} as ${host} hosts show it`);
    }
  }
});
