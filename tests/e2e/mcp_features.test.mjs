// Every MCP feature the server declares, through the SDK client, over each of the three transports.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';

import { EmptyResultSchema } from '@modelcontextprotocol/sdk/types.js';

import { connectClient, corpusCopy, texts, transports } from './helpers.mjs';

const toolNames = [
  'add_axiom', 'add_axioms', 'remove_axiom', 'find_axioms', 'get_all_axioms', 'add_prefix', 'ontology_metadata',
  'get_labels_for_iri', 'set_ontology_iri', 'test_quality', 'test_pitfalls', 'sparql_query',
];

const pizza = 'http://www.co-ode.org/ontologies/pizza/pizza.owl#';

for (const kind of transports) {
  describe(`over ${kind}`, () => {
    let conn;
    let copy;
    before(async () => {
      copy = corpusCopy('pizza.fss.owl', 'bfo-core.ofn');
      conn = await connectClient(kind);
    });
    after(async () => {
      await conn?.close();
      copy?.cleanup();
    });

    it('answers initialize with the server details', () => {
      const { client } = conn;
      assert.deepEqual(client.getServerVersion(), {
        name: 'tavoro',
        version: '1.0.10',
        title: 'Tavoro Server',
        description: 'High-performance MCP server for OWL ontology management, written in C++.',
      });
      assert.deepEqual(client.getServerCapabilities(), { prompts: {}, resources: {}, tools: {} });
      assert.equal(
        client.getInstructions(),
        'Use the OWL tools to load, query and modify OWL ontology files. Axioms are expressed in OWL Functional Syntax.',
      );
    });

    it('reads the active resource, empty before any tool ran', async () => {
      const { client } = conn;
      const listed = await client.listResources();
      assert.deepEqual(listed.resources, [
        {
          uri: 'resource://active',
          name: 'active',
          description: 'List of currently loaded ontology file paths',
          mimeType: 'application/json',
        },
      ]);
      const read = await client.readResource({ uri: 'resource://active' });
      assert.deepEqual(read.contents, [{ uri: 'resource://active', mimeType: 'application/json', text: '[]' }]);
    });

    it('lists the twelve tools in order', async () => {
      const { tools } = await conn.client.listTools();
      assert.deepEqual(tools.map((t) => t.name), toolNames);
      for (const tool of tools) {
        assert.equal(typeof tool.description, 'string', tool.name);
        assert.equal(tool.inputSchema.type, 'object', tool.name);
      }
    });

    it('runs every query tool on a corpus copy', async () => {
      const { client } = conn;
      const [file] = copy.paths;
      const call = async (name, args) => {
        const result = await client.callTool({ name, arguments: { owl_file_path: file, ...args } });
        assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(result.content)}`);
        return texts(result);
      };

      const found = await call('find_axioms', { pattern: 'SubClassOf\\(<[^>]*#Margherita> <[^>]*#NamedPizza>' });
      assert.deepEqual(found, [`SubClassOf(<${pizza}Margherita> <${pizza}NamedPizza>)`]);
      assert.equal((await call('get_all_axioms', { limit: 7 })).length, 7);
      const header = await call('ontology_metadata', {});
      assert.ok(header.some((line) => line.startsWith('Annotation(')), header.join('\n'));
      const labelled = await call('find_axioms', { pattern: '#Margherita>', limit: 1, include_labels: true });
      assert.equal(labelled.length, 1);
      assert.match(labelled[0], / ## .*# Margherita@pt/);
      assert.deepEqual(await call('get_labels_for_iri', { iri: `${pizza}Margherita` }), ['Margherita@pt']);

      const sparql = await client.callTool({
        name: 'sparql_query',
        arguments: {
          owl_file_paths: [file],
          query: `ASK { <${pizza}Margherita> <http://www.w3.org/2000/01/rdf-schema#subClassOf> <${pizza}NamedPizza> }`,
        },
      });
      assert.notEqual(sparql.isError, true, JSON.stringify(sparql.content));
      assert.equal(JSON.parse(texts(sparql)[0]).boolean, true);

      // The evaluations answer with one text block, whether or not this build has them.
      for (const name of ['test_quality', 'test_pitfalls']) {
        const result = await client.callTool({ name, arguments: { owl_file_path: file } });
        assert.equal(result.content.length, 1, name);
        assert.equal(result.content[0].type, 'text', name);
      }
      const quality = await client.callTool({ name: 'test_quality', arguments: { owl_file_path: file } });
      assert.notEqual(quality.isError, true, JSON.stringify(quality.content));
      const report = JSON.parse(texts(quality)[0]);
      assert.deepEqual(Object.keys(report), ['basic_metrics', 'metrics', 'metrics_scaled', 'model']);
      assert.ok(report.basic_metrics.num_classes > 0);

      const read = await client.readResource({ uri: 'resource://active' });
      assert.deepEqual(JSON.parse(read.contents[0].text), [realpathSync(file)]);
      assert.match(read.contents[0].text, /^\[\n  ".*"\n\]$/);
    });

    it('runs every editing tool and the file holds the result', async () => {
      const { client } = conn;
      const file = join(copy.dir, 'edited.ofn');
      const call = async (name, args) => {
        const result = await client.callTool({ name, arguments: { owl_file_path: file, ...args } });
        assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(result.content)}`);
        return texts(result);
      };
      assert.deepEqual(await call('add_axiom', { axiom_str: 'SubClassOf(<http://e/A> <http://e/B>)' }), [
        'Successfully added 1 axiom(s)',
      ]);
      assert.deepEqual(
        await call('add_axioms', {
          axiom_strs: ['SubClassOf(<http://e/C> <http://e/B>)', 'Declaration(Class(<http://e/D>))'],
        }),
        ['Successfully added 2 axiom(s)'],
      );
      await call('remove_axiom', { axiom_str: 'SubClassOf(<http://e/A> <http://e/B>)' });
      await call('add_prefix', { prefix: 'ex:', uri: 'http://e/' });
      await call('set_ontology_iri', { iri: 'http://e/onto', version_iri: 'http://e/onto/1' });

      const saved = readFileSync(file, 'utf8');
      assert.match(saved, /Prefix\(ex:=<http:\/\/e\/>\)/);
      assert.match(saved, /Ontology\((ex:onto|<http:\/\/e\/onto>) (ex:onto\/1|<http:\/\/e\/onto\/1>)\n/);
      assert.ok(!saved.includes('http://e/A'), saved);
      assert.ok(saved.includes('Declaration(Class('), saved);
      assert.deepEqual(await call('find_axioms', { pattern: 'http://e/C|ex:C' }), ['SubClassOf(ex:C ex:B)']);
    });

    it('answers a failing call with isError and the message', async () => {
      const { client } = conn;
      const missing = join(copy.dir, 'absent.owl');
      const failed = await client.callTool({ name: 'ontology_metadata', arguments: { owl_file_path: missing } });
      assert.equal(failed.isError, true);
      assert.equal(failed.content.length, 1);
      assert.match(failed.content[0].text, /^IO error: /);

      const regex = await client.callTool({
        name: 'find_axioms',
        arguments: { owl_file_path: copy.paths[1], pattern: '(' },
      });
      assert.equal(regex.isError, true);
      assert.match(regex.content[0].text, /^Regex error: /);

      const unknown = await client.callTool({ name: 'no_such_tool', arguments: {} });
      assert.equal(unknown.isError, true);
      assert.deepEqual(texts(unknown), ['Unknown tool: no_such_tool']);
    });

    it('lists and fills both prompts, and refuses an unknown one with -32602', async () => {
      const { client } = conn;
      const { prompts } = await client.listPrompts();
      assert.deepEqual(prompts, [
        {
          name: 'ask_for_axioms_about',
          description: 'Generate a prompt asking what axioms include a given topic string',
          arguments: [{ name: 'topic', description: 'The topic to search axioms for', required: true }],
        },
        {
          name: 'add_subclass_of',
          description: 'Generate a prompt to add a subClassOf axiom',
          arguments: [
            { name: 'child', description: 'The subclass (child class)', required: true },
            { name: 'parent', description: 'The superclass (parent class)', required: true },
          ],
        },
      ]);
      const ask = await client.getPrompt({ name: 'ask_for_axioms_about', arguments: { topic: 'Pizza' } });
      assert.deepEqual(ask.messages, [
        { role: 'user', content: { type: 'text', text: "What axioms include the string 'Pizza'?" } },
      ]);
      const sub = await client.getPrompt({ name: 'add_subclass_of', arguments: { child: 'Dog' } });
      assert.equal(sub.messages[0].content.text, "Add a subClassOf axiom where the subclass is 'Dog' and the superclass is '?'");

      await assert.rejects(client.getPrompt({ name: 'Add_Subclass_Of' }), (e) => {
        assert.equal(e.code, -32602);
        assert.match(e.message, /Unknown prompt: Add_Subclass_Of/);
        return true;
      });
      await assert.rejects(client.readResource({ uri: 'resource://active/' }), (e) => {
        assert.equal(e.code, -32602);
        assert.match(e.message, /Unknown resource URI: resource:\/\/active\//);
        return true;
      });
    });

    it('answers logging/setLevel with -32601', async () => {
      const { client } = conn;
      // Sent as a plain request: the client would otherwise refuse it locally, the server declares no logging.
      await assert.rejects(
        client.request({ method: 'logging/setLevel', params: { level: 'info' } }, EmptyResultSchema),
        (e) => {
          assert.equal(e.code, -32601);
          assert.match(e.message, /No handler is implemented for 'logging\/setLevel'\./);
          return true;
        },
      );
    });
  });
}
