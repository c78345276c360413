// The initialize answer byte for byte as it travels, over the standard streams and Streamable HTTP, and what a
// stdio server writes besides protocol messages (nothing).
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';

import { binary, childEnv, startHttpServer, waitFor } from './helpers.mjs';

const initialize = {
  jsonrpc: '2.0',
  id: 1,
  method: 'initialize',
  params: { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'raw', version: '1' } },
};

const expected = {
  jsonrpc: '2.0',
  id: 1,
  result: {
    protocolVersion: '2025-11-25',
    capabilities: { prompts: {}, resources: {}, tools: {} },
    serverInfo: {
      name: 'tavoro',
      version: '1.0.10',
      title: 'Tavoro Server',
      description: 'High-performance MCP server for OWL ontology management, written in C++.',
    },
    instructions:
      'Use the OWL tools to load, query and modify OWL ontology files. Axioms are expressed in OWL Functional Syntax.',
  },
};

it('answers initialize on the standard streams and writes nothing else', async () => {
  const child = spawn(binary, ['serve'], { env: childEnv(), stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  child.stdin.write(`${JSON.stringify(initialize)}\n`);
  child.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' })}\n`);
  child.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', id: 2, method: 'custom/thing' })}\n`);
  assert.ok(await waitFor(() => out.split('\n').length >= 3, 5000), out);
  child.stdin.end();
  assert.equal(await exited, 0);

  // Requests are served concurrently: the answers may come in either order.
  const lines = out.trimEnd().split('\n').map((line) => JSON.parse(line)).sort((a, b) => a.id - b.id);
  assert.deepEqual(lines[0], expected);
  assert.deepEqual(lines[1], {
    jsonrpc: '2.0',
    id: 2,
    error: { code: -32601, message: 'No handler is implemented for custom requests.' },
  });
  assert.equal(lines.length, 2);
  assert.equal(err, '');
});

it('answers initialize over Streamable HTTP', async () => {
  const server = await startHttpServer({ sse: false });
  try {
    const r = await fetch(`${server.url}/mcp`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', accept: 'application/json, text/event-stream' },
      body: JSON.stringify(initialize),
    });
    assert.equal(r.status, 200);
    assert.deepEqual(await r.json(), expected);
    const lines = server.stderr().split('\n');
    assert.equal(lines[0], 'Tavoro Server listening on http://127.0.0.1:0');
    assert.ok(!server.stderr().includes('SSE endpoint enabled'), server.stderr());
    // Without SSE support the legacy endpoint is not offered.
    const sse = await fetch(`${server.url}/sse`, { headers: { accept: 'text/event-stream' } });
    assert.equal(sse.status, 404);
    await sse.body?.cancel();
  } finally {
    assert.equal((await server.stop()).code, 0);
  }
  assert.equal(server.stdout(), '');
});

it('ends with "Server error" and status 1 when the client stops reading', async () => {
  const child = spawn(binary, ['serve'], { env: childEnv(), stdio: ['pipe', 'pipe', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  child.stdout.destroy();
  child.stdin.on('error', () => {});
  child.stdin.write(`${JSON.stringify(initialize)}\n`);
  child.stdin.end();
  const { code, signal } = await exited;
  assert.equal(signal, null);
  assert.equal(code, 1);
  assert.match(err, /^Server error: /);
});
