// The backup reader over chunks cut anywhere: values and characters split
// across chunks come out whole, and a file cut short is told from a damaged one.
import { describe, expect, it } from 'vitest';
import { MSG_BACKUP_DAMAGED, MSG_BACKUP_TRUNCATED, readBackup, type BackupPart } from './backupReader';

async function* chunksOf(bytes: Uint8Array<ArrayBuffer>, size: number): AsyncGenerator<Uint8Array<ArrayBuffer>> {
  for (let at = 0; at < bytes.length; at += size) yield bytes.slice(at, at + size);
}

async function partsOf(text: string, size: number): Promise<BackupPart[]> {
  const out: BackupPart[] = [];
  for await (const parts of readBackup(chunksOf(new TextEncoder().encode(text), size))) out.push(...parts);
  return out;
}

const FILE = {
  v: 1,
  pair: 'p',
  state: 'é "quoted" \\ ü',
  data: [{ id: 'a', seq: 2, t: '[not] {a} "bracket"' }, { id: 'b', seq: 1, n: [1, { x: null }] }],
  manifest: 'm',
};

describe('reading a backup file in chunks', () => {
  it.each([1, 2, 3, 7, 64, 100_000])('gives the same members and entries with chunks of %i bytes', async (size) => {
    for (const text of [JSON.stringify(FILE), JSON.stringify(FILE, null, 2)]) {
      expect(await partsOf(text, size)).toEqual([
        { member: 'v', value: 1 },
        { member: 'pair', value: 'p' },
        { member: 'state', value: FILE.state },
        { dataStart: true },
        { entry: FILE.data[0], index: 0 },
        { entry: FILE.data[1], index: 1 },
        { member: 'manifest', value: 'm' },
      ]);
    }
  });

  const enc = (text: string) => new TextEncoder().encode(text);
  it.each([
    ['cut inside a text', enc(JSON.stringify(FILE).slice(0, 30)), MSG_BACKUP_TRUNCATED],
    ['cut between entries', enc(JSON.stringify(FILE).replace(/,\{"id":"b".*$/, ',')), MSG_BACKUP_TRUNCATED],
    ['empty', enc(''), MSG_BACKUP_TRUNCATED],
    ['a list, not an object', enc('[1]'), MSG_BACKUP_DAMAGED],
    ['a member without its colon', enc('{"v" 1}'), MSG_BACKUP_DAMAGED],
    ['a broken number', enc('{"v":1x}'), MSG_BACKUP_DAMAGED],
    ['bytes that are not UTF-8', new Uint8Array([...enc('{"v":"'), 0xff, ...enc('"}')]), MSG_BACKUP_DAMAGED],
  ])('refuses a file %s', async (_name, bytes, message) => {
    await expect(async () => {
      for await (const parts of readBackup(chunksOf(bytes, 4))) void parts;
    }).rejects.toThrow(message);
  });
});
