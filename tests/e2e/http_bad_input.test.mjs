// Requests that the HTTP endpoint must refuse, each with its status code, and a server that stays usable after them.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';

import { startHttpServer } from './helpers.mjs';

const initialize = JSON.stringify({
  jsonrpc: '2.0',
  id: 1,
  method: 'initialize',
  params: { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'raw', version: '1' } },
});
const json = { 'content-type': 'application/json', accept: 'application/json, text/event-stream' };

// Sends raw bytes, half-closes, and resolves with everything the server wrote before closing (bounded in time).
function rawExchange(port, bytes, { endAfterWrite = true } = {}) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1');
    let received = '';
    const timer = setTimeout(() => {
      socket.destroy();
      resolve(received);
    }, 5000);
    socket.on('data', (d) => (received += d));
    socket.on('error', (e) => (e.code === 'ECONNRESET' ? null : reject(e)));
    socket.on('close', () => {
      clearTimeout(timer);
      resolve(received);
    });
    socket.write(bytes, () => (endAfterWrite ? socket.end() : null));
  });
}

function statusOf(response) {
  const m = /^HTTP\/1\.1 (\d{3})/.exec(response);
  return m ? Number(m[1]) : null;
}

describe('HTTP bad input', () => {
  let server;
  let session;
  before(async () => {
    server = await startHttpServer();
    const r = await fetch(`${server.url}/mcp`, { method: 'POST', headers: json, body: initialize });
    assert.equal(r.status, 200);
    session = r.headers.get('mcp-session-id');
    assert.ok(session);
    await r.text();
  });
  after(async () => {
    const { code } = await server.stop();
    assert.equal(code, 0, server.stderr());
  });

  const cases = [
    { name: 'JSON that does not parse', body: '{"jsonrpc":', status: 400, rpc: -32700 },
    { name: 'a JSON value that is no message', body: '42', status: 400 },
    { name: 'wrong content type', headers: { 'content-type': 'text/plain' }, body: initialize, status: 415 },
    { name: 'no acceptable response type', headers: { accept: 'text/html' }, body: initialize, status: 406 },
    { name: 'foreign Origin', headers: { origin: 'https://evil.example' }, body: initialize, status: 403 },
    { name: 'unsupported protocol version', headers: { 'mcp-protocol-version': '1999-01-01' }, body: initialize, status: 400 },
    {
      name: 'unknown session',
      headers: { 'mcp-session-id': 'no-such-session' },
      body: JSON.stringify({ jsonrpc: '2.0', id: 2, method: 'tools/list' }),
      status: 404,
    },
    {
      name: 'request without session',
      body: JSON.stringify({ jsonrpc: '2.0', id: 2, method: 'tools/list' }),
      status: 400,
    },
    { name: 'unknown path', path: '/nowhere', body: initialize, status: 404 },
  ];
  for (const c of cases) {
    it(`refuses ${c.name} with ${c.status}`, async () => {
      const r = await fetch(`${server.url}${c.path ?? '/mcp'}`, {
        method: 'POST',
        headers: { ...json, ...(c.headers ?? {}) },
        body: c.body,
      });
      const text = await r.text();
      assert.equal(r.status, c.status, text);
      if (c.rpc) assert.equal(JSON.parse(text).error.code, c.rpc);
    });
  }

  it('allows a loopback Origin', async () => {
    const r = await fetch(`${server.url}/mcp`, {
      method: 'POST',
      headers: { ...json, origin: `http://127.0.0.1:${server.port}` },
      body: initialize,
    });
    assert.equal(r.status, 200, await r.text());
  });

  it('refuses an oversized body with 413 from its announced length', async () => {
    const head = `POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n` +
      `Accept: application/json\r\nContent-Length: ${200 * 1024 * 1024}\r\n\r\n{`;
    const response = await rawExchange(server.port, head);
    assert.equal(statusOf(response), 413, response);
  });

  it('answers malformed HTTP with 400', async () => {
    const response = await rawExchange(server.port, 'NOT HTTP AT ALL\r\n\r\n');
    assert.equal(statusOf(response), 400, response);
  });

  it('drops a truncated request without answering it, and keeps serving', async () => {
    const head = `POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n` +
      `Accept: application/json\r\nMcp-Session-Id: ${session}\r\nContent-Length: 200\r\n\r\n{"jsonrpc":"2.0",`;
    const response = await rawExchange(server.port, head);
    // The connection ends before a whole request arrived: either no answer or a 400, never a success.
    assert.ok(response === '' || statusOf(response) === 400, response);

    const r = await fetch(`${server.url}/mcp`, {
      method: 'POST',
      headers: { ...json, 'mcp-session-id': session, 'mcp-protocol-version': '2025-11-25' },
      body: JSON.stringify({ jsonrpc: '2.0', id: 3, method: 'tools/list' }),
    });
    assert.equal(r.status, 200);
    assert.equal((await r.json()).result.tools.length, 12);
  });
});
