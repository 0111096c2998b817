// A host starts the server with a stripped environment (the SDK passes only HOME, LOGNAME, PATH,
// SHELL, TERM and USER) and a display that cannot be reached: every tool says so, and how to fix
// it, instead of reporting an empty desktop.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { binary, target, textOf } from './harness.mjs';

test('an unreachable display is the answer of every tool, with the fix', async () => {
  const client = new Client({ name: 'quorl-stripped-test', version: '1.0.0' });
  // No env: the SDK's default, stripped one. A display number no X server has.
  await client.connect(new StdioClientTransport({ command: binary, args: ['mcp', '--allow', target.app, '--display', ':987'] }));
  try {
    for (const name of ['list_apps', 'read_window', 'desktop_state']) {
      const result = await client.callTool({ name, arguments: {} });
      assert.equal(result.isError, true, name);
      assert.match(textOf(result), /the display cannot be reached/, name);
      assert.match(textOf(result), /DISPLAY=:987/, name);
      assert.match(textOf(result), /add DISPLAY and XAUTHORITY to this server's env/, name);
      assert.match(textOf(result), /Desktop: unknown/, name);
      assert.doesNotMatch(textOf(result), /No applications are running|Accessibility is off|s ago/, name);
    }
  } finally {
    await client.close();
  }
});
