// Writers in several processes on one file: a server with HTTP clients beside command-line runs. Each edit
// holds the file's lock and takes in what the others wrote, so no axiom is lost.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { binary, childEnv, startHttpServer, texts } from './helpers.mjs';

const run = promisify(execFile);
const writers = 4;
const perWriter = 10;
const axiom = (who, i) => `SubClassOf(<http://e/${who}_${i}> <http://e/Top>)`;

describe('concurrent writers', () => {
  it('keep every axiom of four command-line writers and four HTTP clients of one server', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'tavoro-e2e-'));
    const file = join(dir, 'shared.ofn');
    writeFileSync(file, 'Ontology()\n');
    const server = await startHttpServer({ sse: false });
    const clients = [];
    try {
      for (let w = 0; w < writers; w++) {
        const client = new Client({ name: `writer-${w}`, version: '1.0.0' });
        await client.connect(new StreamableHTTPClientTransport(new URL(`${server.url}/mcp`)));
        clients.push(client);
      }
      const httpWriter = async (client, w) => {
        for (let i = 0; i < perWriter; i++) {
          const result = await client.callTool({
            name: 'add_axiom',
            arguments: { owl_file_path: file, axiom_str: axiom(`http${w}`, i) },
          });
          assert.deepEqual(texts(result), ['Successfully added 1 axiom(s)']);
        }
      };
      const cliWriter = async (w) => {
        for (let i = 0; i < perWriter; i++) {
          const { stdout } = await run(binary, ['add-axiom', '--file', file, '--axiom', axiom(`cli${w}`, i)], {
            env: childEnv(),
          });
          assert.equal(stdout, 'Successfully added 1 axiom(s)\n');
        }
      };
      await Promise.all([...clients.map((c, w) => httpWriter(c, w)), ...clients.map((_, w) => cliWriter(w))]);

      const saved = readFileSync(file, 'utf8');
      const missing = [];
      for (const who of ['http', 'cli']) {
        for (let w = 0; w < writers; w++) {
          for (let i = 0; i < perWriter; i++) {
            if (!saved.includes(axiom(`${who}${w}`, i))) missing.push(axiom(`${who}${w}`, i));
          }
        }
      }
      assert.deepEqual(missing, []);
      // The server's next edit takes in what the last command-line runs wrote, so its memory holds them all too.
      await clients[0].callTool({ name: 'add_axiom', arguments: { owl_file_path: file, axiom_str: axiom('last', 0) } });
      const listed = texts(
        await clients[0].callTool({ name: 'find_axioms', arguments: { owl_file_path: file, pattern: 'Top', limit: 1000 } }),
      );
      assert.equal(listed.length, 2 * writers * perWriter + 1);
    } finally {
      for (const client of clients) await client.close();
      await server.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
