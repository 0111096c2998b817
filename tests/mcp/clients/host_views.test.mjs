// What the model reads in each family of hosts: some pass it the content blocks, others pass it
// structuredContent whenever a result has one. Either way the model must get the outline with its
// refs, the advice of a refusal, the answer of an action and the desktop line.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { binary, refIn, serverArgs, startApps, target, textOf } from './harness.mjs';

const views = {
  // Desktop JSON hosts: the text blocks.
  content: (result) => textOf(result),
  // Coding CLIs and editors: structuredContent as JSON when it is there, else the text blocks.
  structured: (result) => (result.structuredContent ? JSON.stringify(result.structuredContent) : textOf(result)),
};

let stopApps;
let client;

before(async () => {
  stopApps = await startApps();
  client = new Client({ name: 'quorl-host-views-test', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command: binary, args: serverArgs(), env: process.env, stderr: 'inherit' }));
});

after(async () => {
  await client?.close();
  await stopApps?.();
});

const call = (name, args = {}) => client.callTool({ name, arguments: args });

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
