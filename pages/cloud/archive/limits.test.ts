// The archive's size limits and the checks of what it opens and restores.
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import { deriveKey, seal } from '../seal';
import { openEvent, sealEvent } from './events';
import { ANY_DURABLE_KIND as DURABLE_KIND_RULES } from '../testing/anyKindRules';
import {
  BACKED_UP_KEYS, MSG_INVALID_INBOX, MSG_INVALID_JAR, MSG_INVALID_KEEPSAKE, MSG_INVALID_PENDING, MSG_INVALID_PET_DATA, MSG_INVALID_PET_STATE,
  MSG_INVALID_SKY_NOTE, MSG_PET_DATA_TOO_LARGE, applyPetData, checkPetData, collectPetData,
} from './petData';
import { MSG_INVALID_INTERACTION, MSG_INVALID_RECORD, MSG_INVALID_TIME, MSG_TOO_LARGE, eventContext } from './records';
import { buildSnapshot, openSnapshot } from './snapshot';

const PAIR = '0b3e6f7a-1c2d-4e5f-8a9b-0c1d2e3f4a5b';
const ACTOR = '5d6e7f80-9a1b-4c2d-9e3f-4a5b6c7d8e9f';
const ID = '9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a';
const key = () => deriveKey(new Uint8Array(32), ['archive', PAIR]);

/** A note whose event plaintext is `bytes` long: 4772 bytes seal to 6400 characters. */
function noteOfPlainBytes(bytes: number) {
  const base = JSON.stringify({ at: 0, message: { k: 'note', t: '' } }).length;
  return { k: 'note', t: 'x'.repeat(bytes - base) };
}

describe('event limits', () => {
  it('seals an event of 6400 characters and refuses the next longer one before it is stored', async () => {
    const k = await key();
    const at = await sealEvent(k, PAIR, ACTOR, noteOfPlainBytes(4772), 'event', ID, 0);
    expect(at.cipher).toHaveLength(6400);
    expect((await openEvent(k, PAIR, { id: ID, actor: ACTOR, cipher: at.cipher }, 'event', DURABLE_KIND_RULES)).message.t).toHaveLength(4772 - 38);
    await expect(sealEvent(k, PAIR, ACTOR, noteOfPlainBytes(4773), 'event', ID, 0)).rejects.toThrow(MSG_TOO_LARGE);
    // 6401 characters never come out of sealing; opening refuses them before decoding.
    await expect(openEvent(k, PAIR, { id: ID, actor: ACTOR, cipher: `${at.cipher}A` }, 'event', DURABLE_KIND_RULES)).rejects.toThrow('Invalid encrypted data.');
  });

  it.each([
    ['an id that is not a UUID', { id: 'x' }, {}, MSG_INVALID_RECORD],
    ['an actor of another length', { actor: 'abc' }, {}, MSG_INVALID_RECORD],
    ['a time past the last date', {}, { at: 8_640_000_000_000_001 }, MSG_INVALID_TIME],
    ['a negative time', {}, { at: -1 }, MSG_INVALID_TIME],
    ['a kind that is not durable', {}, { message: { k: 'beat', on: true } }, MSG_INVALID_INTERACTION],
    ['no message', {}, { message: 'hi' }, MSG_INVALID_INTERACTION],
  ])('refuses to open an event with %s', async (_name, row, payload, message) => {
    const k = await key();
    const plain = { at: 1, message: { k: 'note', t: 'hi' }, ...payload };
    const cipher = await seal(k, new TextEncoder().encode(JSON.stringify(plain)), eventContext(PAIR, ACTOR, ID, 'event'));
    await expect(openEvent(k, PAIR, { id: ID, actor: ACTOR, cipher, ...row }, 'event', DURABLE_KIND_RULES)).rejects.toThrow(message);
  });

  it('opens a live message only as live', async () => {
    const k = await key();
    const live = await sealEvent(k, PAIR, ACTOR, { k: 'beat', on: true }, 'live', ID, 5);
    const rules = { ...DURABLE_KIND_RULES, clean: (m: unknown) => m as Record<string, unknown> };
    expect((await openEvent(k, PAIR, { id: ID, actor: ACTOR, cipher: live.cipher }, 'live', rules)).message).toEqual({ k: 'beat', on: true, sent: 5, atOrigin: 5 });
    await expect(openEvent(k, PAIR, { id: ID, actor: ACTOR, cipher: live.cipher }, 'event', rules)).rejects.toThrow('Invalid encrypted data.');
  });
});

describe('snapshot limits', () => {
  /** Pet data whose compact JSON is `bytes` UTF-8 bytes, with a two-byte character inside. */
  function dataOf(bytes: number) {
    const base = JSON.stringify({ 'nibbo.partner': { n: 'é' } });
    const extra = bytes - new TextEncoder().encode(base).length;
    return { 'nibbo.partner': { n: `é${'x'.repeat(extra)}` } };
  }
  const at = { delivered: 0, rev: 0, baseline: '', baselineDelivered: 0 };

  it('backs up pet data of 280000 bytes and refuses 280001', async () => {
    const k = await key();
    const snap = await buildSnapshot(k, PAIR, ACTOR, dataOf(280_000), at);
    expect(snap!.cipher.length).toBeLessThanOrEqual(400_000);
    expect((await openSnapshot(k, PAIR, ACTOR, snap!.id, snap!.cipher)).data).toEqual(dataOf(280_000));
    await expect(buildSnapshot(k, PAIR, ACTOR, dataOf(280_001), at)).rejects.toThrow(MSG_PET_DATA_TOO_LARGE);
  });

  it('builds nothing when the data and delivery position are those last confirmed', async () => {
    const k = await key();
    const first = (await buildSnapshot(k, PAIR, ACTOR, { 'nibbo.jar': { since: 1 } }, at))!;
    expect(await buildSnapshot(k, PAIR, ACTOR, { 'nibbo.jar': { since: 1 } }, { ...at, baseline: first.hash })).toBeNull();
    expect(await buildSnapshot(k, PAIR, ACTOR, { 'nibbo.jar': { since: 1 } }, { ...at, baseline: first.hash, delivered: 3 })).not.toBeNull();
  });

  it('refuses a snapshot whose hash does not match its data, or of another account', async () => {
    const k = await key();
    const other = '1d6e7f80-9a1b-4c2d-9e3f-4a5b6c7d8e9f';
    const snap = (await buildSnapshot(k, PAIR, ACTOR, { 'nibbo.jar': { since: 1 } }, at))!;
    await expect(openSnapshot(k, PAIR, other, snap.id, snap.cipher)).rejects.toThrow('The encrypted pet snapshot is invalid.');
    const forged = await seal(k, new TextEncoder().encode(JSON.stringify({ data: { a: 1 }, hash: snap.hash, delivered: 0, v: 1 })), ['record', PAIR, ACTOR, ID, 'snapshot']);
    await expect(openSnapshot(k, PAIR, ACTOR, ID, forged)).rejects.toThrow('The encrypted pet snapshot is invalid.');
  });
});

describe('checking pet data', () => {
  const jar = { since: 1, totals: { kiss: 2 }, byDay: { '19000': { kiss: 2 } }, firsts: { kiss: 5 } };
  it.each([
    ['a list', [], MSG_INVALID_PET_DATA],
    ['reminders that are not a list', { 'nibbo.rem': {} }, MSG_INVALID_PET_DATA],
    ['121 tasks', { 'nibbo.tasks': Array(121).fill({}) }, MSG_INVALID_PET_DATA],
    ['401 delivered ids', { 'nibbo.cloud.delivered': Array(401).fill('x') }, MSG_INVALID_PET_DATA],
    ['a configuration that is a list', { 'nibbo.cfg': [] }, MSG_INVALID_PET_DATA],
    ['a gift queue with a negative index', { 'nibbo.state': { queue: [1, -1] } }, MSG_INVALID_PET_STATE],
    ['a jar without its start', { 'nibbo.jar': { totals: {} } }, MSG_INVALID_JAR],
    ['a jar counting an unknown kind', { 'nibbo.jar': { ...jar, totals: { dance: 1 } } }, MSG_INVALID_JAR],
    ['a jar day that is not a day index', { 'nibbo.jar': { ...jar, byDay: { x: {} } } }, MSG_INVALID_JAR],
    ['a jar milestone of 50', { 'nibbo.jar': { ...jar, pending: { kind: 'kiss', n: 50 } } }, MSG_INVALID_JAR],
    ['jar sources counting a shared-only kind', { 'nibbo.jar': { ...jar, sources: { since: 1, together: { totals: { kiss: 1 }, byDay: {} } } } }, MSG_INVALID_JAR],
    ['an inbox note of 181 characters', { 'nibbo.inbox': [{ t: 'x'.repeat(181), at: 1 }] }, MSG_INVALID_INBOX],
    ['an inbox note with a trace', { 'nibbo.inbox': [{ t: 'x', at: 1, tone: 'tender', trace: {} }] }, MSG_INVALID_SKY_NOTE],
    ['an inbox note with a keepsake', { 'nibbo.inbox': [{ t: 'x', at: 1, tone: 'tender', keepsake: {} }] }, MSG_INVALID_KEEPSAKE],
    ['a pending moment of an unknown scene', { 'nibbo.pending': [{ scene: 'dance' }] }, MSG_INVALID_PENDING],
  ])('refuses %s', (_name, data, message) => {
    expect(() => checkPetData(data, DURABLE_KIND_RULES)).toThrow(message);
  });

  it('cleans what it keeps: the state to its travelling members, reminders and tasks through their readers', () => {
    const clean = checkPetData(
      {
        'nibbo.state': { born: 5, hello: 'x', queue: [1] },
        'nibbo.rem': [{ id: 'r1', text: 'a', at: 1 }, { nope: true }],
        'nibbo.jar': jar,
        other: 1,
      },
      DURABLE_KIND_RULES,
    );
    expect(Object.keys(clean)).toEqual(['nibbo.state', 'nibbo.jar', 'nibbo.rem']);
    expect(clean['nibbo.state']).toEqual({ born: 5, queue: [1] });
    expect(clean['nibbo.rem']).toEqual([expect.objectContaining({ id: 'r1' })]);
  });
});

describe('applying pet data', () => {
  const before = { 'nibbo.cfg': '{"v":2,"name":"Old"}', 'nibbo.state': '{"born":1,"hello":"today","mem":{"a":1}}', 'nibbo.jar': '{"since":1}' };

  it('writes the present keys, removes the absent ones and keeps the local members of the state', () => {
    const store = new MemoryStorage(before);
    applyPetData(store, { 'nibbo.cfg': { v: 2, name: 'New' }, 'nibbo.state': { born: 7, pats: 3 } });
    expect(JSON.parse(store.getItem('nibbo.state')!)).toEqual({ queue: [], born: 7, pats: 3, hello: 'today', mem: { a: 1 } });
    expect(store.getItem('nibbo.jar')).toBeNull();
    expect(collectPetData(store)).toEqual({ 'nibbo.cfg': { v: 2, name: 'New' }, 'nibbo.state': { born: 7, queue: [], pats: 3 } });
  });

  it('puts all twelve keys back when one write fails', () => {
    const store = new MemoryStorage(before, { quota: 200 });
    const kept = store.snapshot();
    expect(() => applyPetData(store, Object.fromEntries(BACKED_UP_KEYS.map((k) => [k, k.endsWith('s') || k === 'nibbo.rem' ? [] : { big: 'x'.repeat(40) }])))).toThrow();
    expect(store.snapshot()).toEqual(kept);
  });
});
