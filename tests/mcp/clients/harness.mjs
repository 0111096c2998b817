// The desktop the MCP client tests drive: the simulated one of a scene file (the default), or the
// X11 session of $DISPLAY with real applications started here (QUORL_MCP_DESKTOP=x11, run inside
// scripts/x11-session.sh). Each target says which application to allow and what to act on.

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const binary = process.env.QUORL_BINARY ?? path.join(root, 'build/release/quorl-computer');
export const kind = process.env.QUORL_MCP_DESKTOP ?? 'sim';

const targets = {
  sim: {
    app: 'com.example.Notes',
    otherApp: 'com.example.Mail',
    extraArgs: ['--simulate', path.join(root, 'tests/fixtures/scenes/form.json')],
    // A click by ref takes effect: the tab becomes the selected one.
    refClick: { line: /- tab "Done" \[ref=(\d+)\]/, after: /- tab "Done" \[ref=\d+\] \(selected\)/ },
    typeField: /- text field \[ref=(\d+)\] \(focused\)/,
    checkBox: /"Remember me" \[ref=(\d+)\]/,
  },
  x11: {
    app: 'org.quorl.Fixture',
    otherApp: 'gtk3-widget-factory',
    extraArgs: [],
    refClick: { line: /- button "Press me" \[ref=(\d+)\]/, after: /Pressed 1/ },
    typeField: /- text field "Name" \[ref=(\d+)\]/,
    checkBox: /"Remember me" \[ref=(\d+)\]/,
  },
};
export const target = targets[kind];
if (!target) throw new Error(`QUORL_MCP_DESKTOP must be sim or x11, not ${kind}`);

// The server's command line: mcp, the allowed application, the target's own arguments.
export function serverArgs(allow = [target.app]) {
  return ['mcp', ...allow.flatMap((id) => ['--allow', id]), ...target.extraArgs];
}

// Starts the target's applications (none for the simulated desktop); answers a stop function.
export async function startApps() {
  if (kind !== 'x11') return async () => {};
  const fixture = spawn('/usr/bin/python3', [path.join(root, 'tests/fixtures/x11/fixture_app.py')], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  fixture.stdout.on('data', (chunk) => (output += chunk));
  for (let waited = 0; !output.includes('ready'); waited += 50) {
    if (waited > 30000) throw new Error('the fixture application did not start');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  // The accessibility tree appears a moment after the window.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return async () => {
    fixture.kill('SIGKILL');
    await once(fixture, 'exit').catch(() => {});
  };
}

// The text of a tool result's first text block.
export function textOf(result) {
  const block = result.content.find((item) => item.type === 'text');
  return block ? block.text : '';
}

// The number captured by a pattern's first group in an outline; throws with the outline when absent.
export function refIn(outline, pattern) {
  const match = outline.match(pattern);
  if (!match) throw new Error(`no match for ${pattern} in\n${outline}`);
  return Number(match[1]);
}

// Screenshot pixels of a global point, from the screenshot result's own words about its pixels.
export function pixelsOf(screenshotText, point) {
  const size = screenshotText.match(/(\d+)x(\d+) pixels showing the screen area x (-?[\d.]+) to (-?[\d.]+), y (-?[\d.]+) to (-?[\d.]+)/);
  if (!size) throw new Error(`no pixel record in: ${screenshotText}`);
  const [, w, h, x0, x1, y0, y1] = size.map(Number);
  return { x: ((point.x - x0) * w) / (x1 - x0), y: ((point.y - y0) * h) / (y1 - y0) };
}

// Reads PNG width and height from its header.
export function pngSize(base64) {
  const bytes = Buffer.from(base64, 'base64');
  if (bytes.subarray(1, 4).toString() !== 'PNG') throw new Error('not a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), bytes: bytes.length };
}

// The first value of `read` that `accept` takes, polled for up to `ms`: a real application
// shows the effect of input a moment after the events reach it. Answers the last value read.
export async function eventually(read, accept, ms = 3000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (accept(value) || Date.now() > deadline) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// What a client started with a stripped environment needs to reach the desktop (the X11
// session's variables; none on the simulated desktop).
export function desktopEnvironment() {
  const names = kind === 'x11' ? ['DISPLAY', 'DBUS_SESSION_BUS_ADDRESS'] : [];
  return Object.fromEntries(names.filter((name) => process.env[name]).map((name) => [name, process.env[name]]));
}
