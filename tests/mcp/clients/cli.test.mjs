// The MCP Inspector's command-line client: tools/list with its schema portability check, and
// tools/call.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';

import { binary, desktopEnvironment, serverArgs, startApps, target } from './harness.mjs';

const inspector = path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules/.bin/mcp-inspector');
// The Inspector starts the server with a stripped environment, as hosts do: the desktop's
// variables go in as its -e options, as a host's configuration would give them.
const environment = Object.entries(desktopEnvironment()).flatMap(([name, value]) => ['-e', `${name}=${value}`]);
const run = (...args) =>
  promisify(execFile)(inspector, ['--cli', ...environment, binary, ...serverArgs(), ...args], { timeout: 60000 });

let stopApps;
before(async () => (stopApps = await startApps()));
after(async () => stopApps?.());

test('tools/list passes --strict', async () => {
  const { stdout, stderr } = await run('--method', 'tools/list', '--strict');
  const { tools } = JSON.parse(stdout);
  assert.equal(tools.length, 12);
  assert.doesNotMatch(stderr, /warn|error|problem/i);
});

test('tools/list in the modern era', async () => {
  const { stdout } = await run('--protocol-era', 'modern', '--method', 'tools/list');
  assert.equal(JSON.parse(stdout).tools.length, 12);
});

test('tools/call read_window and desktop_state', async () => {
  const read = JSON.parse((await run('--method', 'tools/call', '--tool-name', 'read_window', '--tool-arg', 'mode=outline')).stdout);
  assert.match(read.content[0].text, /\[ref=\d+\]/);
  const state = JSON.parse((await run('--method', 'tools/call', '--tool-name', 'desktop_state')).stdout);
  assert.equal(state.structuredContent.front.bundleId, target.app);
  assert.match(state.content[0].text, /Desktop: front app/);
});
