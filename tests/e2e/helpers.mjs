// Shared set-up of the end-to-end tests: the binary under test, corpus copies in temporary folders, servers on
// free ports, and SDK clients over each transport.
import { spawn } from 'node:child_process';
import { mkdtempSync, copyFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, basename } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { SSEClientTransport } from '@modelcontextprotocol/sdk/client/sse.js';

export const binary = process.env.TAVORO_BIN;
if (!binary) throw new Error('TAVORO_BIN is not set (run the tests through tests/e2e/run)');

export const corpusDir = fileURLToPath(new URL('../../../shared/corpus/ontologies/', import.meta.url));

// The environment of a child: this process's, without the variables that would change what the server does.
export function childEnv(extra = {}) {
  const env = { ...process.env };
  for (const name of ['TAVORO_LOG', 'TAVORO_TRANSPORT', 'TAVORO_HOST', 'TAVORO_PORT', 'TAVORO_SSE_SUPPORT']) {
    delete env[name];
  }
  env.NO_COLOR = '1';
  return { ...env, ...extra };
}

// Copies corpus files into a fresh temporary folder; returns the folder, the copies' paths and a cleanup.
export function corpusCopy(...names) {
  const dir = mkdtempSync(join(tmpdir(), 'tavoro-e2e-'));
  const paths = names.map((name) => {
    const target = join(dir, basename(name));
    copyFileSync(join(corpusDir, name), target);
    return target;
  });
  return { dir, paths, cleanup: () => rmSync(dir, { recursive: true, force: true }) };
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Waits until `predicate()` holds, polling every `step` ms, for at most `timeout` ms.
export async function waitFor(predicate, timeout, step = 50) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await predicate()) return true;
    await sleep(step);
  }
  return predicate();
}

// Starts `tavoro serve --transport http` on a free port (port 0; the bound port is read from the server's INFO
// event). Resolves once the server listens.
export async function startHttpServer({ sse = true, log = '', env = {} } = {}) {
  const filter = ['tavoro::serve=info', log].filter(Boolean).join(',');
  const extra = { TAVORO_LOG: filter, ...env };
  if (!sse) extra.TAVORO_SSE_SUPPORT = 'false';
  const child = spawn(binary, ['serve', '--transport', 'http', '--port', '0'], {
    env: childEnv(extra),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  let stdout = '';
  child.stderr.on('data', (d) => (stderr += d));
  child.stdout.on('data', (d) => (stdout += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const bound = await waitFor(() => /Bound to 127\.0\.0\.1:(\d+)/.test(stderr), 10_000, 20);
  if (!bound) {
    child.kill('SIGKILL');
    throw new Error(`server did not start: ${stderr}`);
  }
  const port = Number(/Bound to 127\.0\.0\.1:(\d+)/.exec(stderr)[1]);
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    child,
    stderr: () => stderr,
    stdout: () => stdout,
    exited,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGINT');
      let timer;
      const timeout = new Promise((resolve) => (timer = setTimeout(() => resolve(null), 10_000)));
      const result = await Promise.race([exited, timeout]);
      clearTimeout(timer);
      if (result === null) {
        child.kill('SIGKILL');
        return exited;
      }
      return result;
    },
  };
}

export const transports = ['stdio', 'streamable-http', 'sse'];

// A connected SDK client over the named transport, with whatever it needs started; `close()` ends both.
export async function connectClient(kind, { log = '' } = {}) {
  const client = new Client({ name: 'tavoro-e2e', version: '1.0.0' });
  if (kind === 'stdio') {
    const env = childEnv(log ? { TAVORO_LOG: log } : {});
    const transport = new StdioClientTransport({ command: binary, args: ['serve'], env, stderr: 'pipe' });
    let stderr = '';
    transport.stderr?.on('data', (d) => (stderr += d));
    await client.connect(transport);
    return { client, stderr: () => stderr, close: () => client.close() };
  }
  const server = await startHttpServer({ log });
  const transport =
    kind === 'sse'
      ? new SSEClientTransport(new URL(`${server.url}/sse`))
      : new StreamableHTTPClientTransport(new URL(`${server.url}/mcp`));
  await client.connect(transport);
  return {
    client,
    server,
    stderr: server.stderr,
    async close() {
      await client.close();
      await server.stop();
    },
  };
}

export function texts(result) {
  return result.content.map((block) => {
    if (block.type !== 'text') throw new Error(`unexpected block type ${block.type}`);
    return block.text;
  });
}
