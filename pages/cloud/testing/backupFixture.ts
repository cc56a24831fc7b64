// A backup file of many events made straight from the file's parts (the
// same sealing, wrap and manifest an export uses), for benchmarks and tests
// that need a large file without a relay.
import {
  ManifestList, makeRecoveryCode, portableStateContext, readRecoveryCode, recoveryWrap, signManifest,
} from '../backup';
import { eventContext } from '../archive';
import { decodeCanonical, deriveKey, newSecret32, sealRecord } from '../seal';

/** A file of `events` notes of `noteChars` characters each, and its code. */
export async function makeBackupFixture(events: number, noteChars: number): Promise<{ blob: Blob; code: string; pair: string }> {
  const pair = crypto.randomUUID();
  const account = crypto.randomUUID();
  const partner = crypto.randomUUID();
  const root = newSecret32();
  const bytes = decodeCanonical(root, 32);
  const exportKey = await deriveKey(bytes, ['portable-export', pair]);
  const archiveKey = await deriveKey(bytes, ['archive', pair]);
  const state = await sealRecord(exportKey, { 'nibbo.partner': { mood: 'happy' } }, portableStateContext(pair, account));
  const list = new ManifestList();
  const parts: string[] = [];
  for (let seq = events; seq >= 1; seq--) {
    const id = crypto.randomUUID();
    const actor = seq % 2 ? account : partner;
    const cipher = await sealRecord(archiveKey, { at: 1_700_000_000_000 + seq, message: { k: 'note', t: 'x'.repeat(noteChars) } }, eventContext(pair, actor, id, 'event'));
    parts.push(`${parts.length ? ',' : ''}${JSON.stringify({ id, seq, actor, cipher })}`);
    list.add(actor, id, seq);
  }
  const code = makeRecoveryCode();
  const wrapped = await recoveryWrap(readRecoveryCode(code), root, pair);
  const manifest = await signManifest(root, pair, account, state, list);
  const head = `${JSON.stringify({ v: 1, pair, account, wrapped, state }).slice(0, -1)},"data":[`;
  return { blob: new Blob([head, ...parts, `],"manifest":${JSON.stringify(manifest)}}`], { type: 'application/json' }), code, pair };
}
