// A query whose answer is far too large for memory: the server answers it with an evaluation error that says to add
// LIMIT, keeps answering another client's calls while it runs, and is alive afterwards.
import { it } from 'node:test';
import assert from 'node:assert/strict';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { corpusCopy, startHttpServer, texts } from './helpers.mjs';

it('bounds a cross-product query while other clients are served', { timeout: 120_000 }, async () => {
  const copy = corpusCopy('pizza.owl');
  const server = await startHttpServer();
  const clients = [];
  try {
    for (const name of ['querier', 'other']) {
      const client = new Client({ name, version: '1.0.0' });
      await client.connect(new StreamableHTTPClientTransport(new URL(`${server.url}/mcp`)));
      clients.push(client);
    }
    const [querier, other] = clients;
    const file = copy.paths[0];
    const find = () =>
      other.callTool({ name: 'find_axioms', arguments: { owl_file_path: file, pattern: '#Margherita>', limit: 1 } });
    assert.equal(texts(await find()).length, 1);

    // 1,931 triples squared: 3.7 million rows of six terms, gigabytes of JSON.
    let finished = false;
    const query = querier
      .callTool({
        name: 'sparql_query',
        arguments: { owl_file_paths: [file], query: 'SELECT * WHERE { ?a ?b ?c . ?d ?e ?f }' },
      })
      .finally(() => (finished = true));

    let answeredMeanwhile = 0;
    while (!finished) {
      await other.ping();
      const found = await find();
      assert.notEqual(found.isError, true, JSON.stringify(found.content));
      if (!finished) answeredMeanwhile++;
    }
    const result = await query;
    assert.equal(result.isError, true);
    const [text] = texts(result);
    assert.match(text, /^OWL parse error: SPARQL evaluation error: .*add LIMIT/);
    assert.ok(answeredMeanwhile > 0, 'no call of the other client was answered while the query ran');

    await other.ping();
    assert.equal(texts(await find()).length, 1);
    assert.equal(server.child.exitCode, null);
  } finally {
    for (const client of clients) await client.close();
    await server.stop();
    copy.cleanup();
  }
});
