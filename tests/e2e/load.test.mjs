// Load: eight HTTP clients at once, each adding 250 axioms to the same file; every call is answered, none fails,
// the file ends up with all 2,000 axioms, and the server's memory stays flat.
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startHttpServer, texts } from './helpers.mjs';

const clients = 8;
const callsPerClient = 250;

function residentKiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]);
}

it('answers 8 x 250 concurrent add_axiom calls on one file', { timeout: 120_000 }, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tavoro-load-'));
  const server = await startHttpServer();
  const connected = [];
  try {
    const file = join(dir, 'shared.ofn');
    for (let c = 0; c < clients; c++) {
      const client = new Client({ name: `load-${c}`, version: '1.0.0' });
      await client.connect(new StreamableHTTPClientTransport(new URL(`${server.url}/mcp`)));
      connected.push(client);
    }

    const rss = [];
    let answered = 0;
    const failures = [];
    const worker = async (c) => {
      for (let i = 0; i < callsPerClient; i++) {
        const result = await connected[c].callTool({
          name: 'add_axiom',
          arguments: { owl_file_path: file, axiom_str: `SubClassOf(<http://e/C${c}_${i}> <http://e/Top>)` },
        });
        answered++;
        if (result.isError || texts(result)[0] !== 'Successfully added 1 axiom(s)') failures.push(result);
        if (c === 0 && i % 50 === 49) rss.push(residentKiB(server.child.pid));
      }
    };
    await Promise.all(connected.map((_, c) => worker(c)));

    assert.equal(answered, clients * callsPerClient);
    assert.deepEqual(failures, []);
    const saved = readFileSync(realpathSync(file), 'utf8');
    const axioms = saved.split('\n').filter((line) => line.includes('SubClassOf(<http://e/C'));
    assert.equal(axioms.length, clients * callsPerClient);
    for (let c = 0; c < clients; c++) {
      for (const i of [0, callsPerClient - 1]) assert.ok(saved.includes(`<http://e/C${c}_${i}>`), `C${c}_${i}`);
    }

    // Memory: after the first fifth of the run the resident size grows by no more than the data itself warrants.
    const settled = rss[1];
    const last = rss[rss.length - 1];
    console.log(`resident KiB at each 50 calls of client 0: ${rss.join(', ')}`);
    assert.ok(last - settled < 32 * 1024, `resident size grew from ${settled} to ${last} KiB`);
  } finally {
    await Promise.all(connected.map((client) => client.close()));
    const { code } = await server.stop();
    assert.equal(code, 0, server.stderr());
    rmSync(dir, { recursive: true, force: true });
  }
});
