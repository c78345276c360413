// The file watcher in serve mode: changes made by another program are picked up within one 5-second period, a
// deleted file is reported, and the default filter shows only the warnings.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, realpathSync, unlinkSync, writeFileSync } from 'node:fs';

import { connectClient, corpusCopy, texts, waitFor } from './helpers.mjs';

const marker = 'Declaration(Class(<http://e/AddedByAnotherProgram>))';

function addOutsideTheServer(path) {
  const text = readFileSync(path, 'utf8');
  const end = text.lastIndexOf(')');
  writeFileSync(path, `${text.slice(0, end)}${marker}\n)\n`);
}

describe('watcher', { concurrency: true }, () => {
  it('reloads a file changed by another program and reports a deleted one', async () => {
    const copy = corpusCopy('bfo-core.ofn');
    const conn = await connectClient('stdio', { log: 'tavoro::ontology::watcher=info' });
    try {
      const [file] = copy.paths;
      const key = realpathSync(file);
      const find = async () =>
        texts(await conn.client.callTool({ name: 'find_axioms', arguments: { owl_file_path: file, pattern: 'AddedByAnotherProgram' } }));
      assert.deepEqual(await find(), []);

      const changedAt = Date.now();
      addOutsideTheServer(file);
      assert.ok(await waitFor(async () => (await find()).length === 1, 6000, 100), 'not reloaded within 5 s');
      assert.ok(Date.now() - changedAt <= 5900, `reload took ${Date.now() - changedAt} ms`);
      const reloaded = `INFO tavoro::ontology::watcher: Reloaded ${key} after external change`;
      assert.ok(await waitFor(() => conn.stderr().includes(reloaded), 1000), conn.stderr());

      unlinkSync(file);
      const warning = `WARN tavoro::ontology::watcher: Failed to check ${key}: IO error: `;
      assert.ok(await waitFor(() => conn.stderr().includes(warning), 6000, 100), conn.stderr());
      // The entry in memory stays usable.
      assert.deepEqual(await find(), [marker]);
      assert.ok(!/\x1b\[/.test(conn.stderr()), 'NO_COLOR lines carry no colour codes');
    } finally {
      await conn.close();
      copy.cleanup();
    }
  });

  it('with the default filter prints the warnings only', async () => {
    const copy = corpusCopy('pizza.fss.owl');
    const conn = await connectClient('streamable-http');
    try {
      const [file] = copy.paths;
      const key = realpathSync(file);
      // A save by the server itself is no outside change, and the INFO lines stay hidden at the default level.
      const added = await conn.client.callTool({
        name: 'add_axiom',
        arguments: { owl_file_path: key, axiom_str: 'Declaration(Class(<http://e/Saved>))' },
      });
      assert.deepEqual(texts(added), ['Successfully added 1 axiom(s)']);
      unlinkSync(file);
      const warning = `WARN tavoro::ontology::watcher: Failed to check ${key}: IO error: `;
      assert.ok(await waitFor(() => conn.stderr().includes(warning), 6000, 100), conn.stderr());
      assert.ok(!conn.stderr().includes(' INFO tavoro::ontology::watcher'), conn.stderr());
    } finally {
      await conn.close();
      copy.cleanup();
    }
  });
});
