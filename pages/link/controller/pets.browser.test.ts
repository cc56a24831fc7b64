// Two pet windows in browser profiles of their own, paired through the real
// relay in workerd, each running the pet window's partner side on a desk
// stage that lets every moment play (scenes are the desk's; here "played"
// is the stage being asked to play, kept across reloads). What is sent
// arrives exactly once, through closed windows, reloads and a relay that
// stops and starts again; crossing visit requests become one visit; and
// the relay's stored files hold none of the texts sent.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, openPage, type PageHandle } from '../../../tests/harness';
import { BACKOFF_BASE_MS } from '../../cloud/connection';
import { PET_MODULE, call, inPet, pairedPets, type PetsWorld } from '../testing/browserPets';
import { TEXTS, everyKind, leaks, storedSomething } from '../testing/storedTexts';

let world: PetsWorld;
beforeAll(async () => {
  world = await pairedPets();
}, 120_000);
afterAll(() => world?.close());

const POLL = { timeout: 30_000, interval: 50 };
const link = (h: PageHandle) => call(h, 'link');
const scenes = async (h: PageHandle) => (await call(h, 'played')).map(([scene, arg]) => (arg === null ? scene : `${scene} ${JSON.stringify(arg)}`));
const count = async (h: PageHandle, scene: string) => (await scenes(h)).filter((s) => s === scene).length;

async function bothOn(): Promise<[PageHandle, PageHandle]> {
  const a = world.a.pet ?? (await world.a.openPet());
  const b = world.b.pet ?? (await world.b.openPet());
  await expect.poll(async () => [await link(a), await link(b)], POLL).toEqual([{ state: 'on', peer: true }, { state: 'on', peer: true }]);
  return [a, b];
}

describe('two paired pet windows', { timeout: 180_000 }, () => {
  it('a hug sent while the partner\'s window is closed plays once when it opens, and still once after reloads', async () => {
    const [a] = await bothOn();
    await world.b.closePet();
    await expect.poll(() => link(a), POLL).toEqual({ state: 'on', peer: false });
    expect(await inPet(a, "return m.pet().gesture('hug');")).toBe(true);
    expect(await scenes(a)).toContain('s_hug');
    // Sent once the archive has no queued message and no row waiting to go up.
    await expect.poll(() => inPet(a, "return Object.keys(localStorage).filter((k) => k.startsWith('nibbo.cloud.out.')).length;"), POLL).toBe(0);
    for (let open = 1; open <= 3; open++) {
      const b = await world.b.openPet();
      await expect.poll(() => link(b), POLL).toEqual({ state: 'on', peer: true });
      // A marker after each opening: what was waiting arrives before it.
      expect(await inPet(a, "return m.pet().gift('cake');")).toBe(true);
      await expect.poll(() => count(b, 'r_gift "cake"'), POLL).toBe(open);
      expect(await count(b, 'r_hug')).toBe(1);
      expect(await call(b, 'pending')).toEqual([]);
    }
  });

  it('a note, a shared task and a reminder sent while the partner\'s window is closed arrive once; the reminder\'s acknowledgement plays once with its text', async () => {
    const [a] = await bothOn();
    await world.b.closePet();
    await expect.poll(() => link(a), POLL).toEqual({ state: 'on', peer: false });
    const at = Date.now() + 3600_000;
    const reminder = { id: 'rem-water', text: 'Water the fern', at, from: '', every: '', reask: 0, tries: 0, ch: 1, asked: 0, done: false };
    await inPet(a, "localStorage.setItem('nibbo.remOut', JSON.stringify([arg]));", reminder);
    expect(await inPet(a, "return m.pet().note('See you at the station');")).toBe(true);
    expect(await inPet(a, 'return m.pet().send(arg);', { k: 'task', id: 'task-lemons', t: 'Buy lemons', done: false, ch: 1, assignee: 'both', author: 'a' })).toBe(true);
    expect(await inPet(a, 'return m.pet().send(arg);', { k: 'rem', id: 'rem-water', t: 'Water the fern', at, ch: 1 })).toBe(true);
    const b = await world.b.openPet();
    const inbox = (h: PageHandle) => inPet<{ t: string }[]>(h, "return JSON.parse(localStorage.getItem('nibbo.inbox') ?? '[]');");
    const mine = (h: PageHandle, key: string) => inPet<{ id: string }[]>(h, 'return JSON.parse(localStorage.getItem(arg) ?? "[]");', key);
    await expect.poll(async () => [(await inbox(b)).map((n) => n.t), (await mine(b, 'nibbo.tasks')).map((t) => t.id), (await mine(b, 'nibbo.rem')).map((r) => r.id)], POLL)
      .toEqual([['See you at the station'], ['task-lemons'], ['rem-water']]);
    expect(await inPet(b, "return m.pet().send({ k: 'ack', ref: 'rem-water', what: 'done', about: 'rem' });")).toBe(true);
    const acks = async (h: PageHandle) => (await call(h, 'reacted')).filter((r) => (r as { kind: string }).kind === 'ack');
    await expect.poll(() => acks(a), POLL).toEqual([{ kind: 'ack', what: 'done', text: 'Water the fern' }]);
    for (let reload = 0; reload < 2; reload++) {
      const [a2, b2] = [await world.a.openPet(), await world.b.openPet()];
      await expect.poll(async () => [await link(a2), await link(b2)], POLL).toEqual([{ state: 'on', peer: true }, { state: 'on', peer: true }]);
      expect(await inPet(a2, "return m.pet().gift('coffee');")).toBe(true);
      await expect.poll(() => count(b2, 'r_gift "coffee"'), POLL).toBe(reload + 1);
      expect((await inbox(b2)).map((n) => n.t)).toEqual(['See you at the station']);
      expect(await mine(b2, 'nibbo.tasks')).toHaveLength(1);
      expect(await acks(a2)).toHaveLength(1);
      expect(await inPet(a2, "return JSON.parse(localStorage.getItem('nibbo.remOut'))[0].status;")).toBe('done');
    }
  });

  it('what the editor window queues, the pet window sends', async () => {
    const [a, b] = await bothOn();
    const editor = await world.a.first.openSibling(BLANK_PATH, { bridge: false });
    await editor.load(PET_MODULE);
    await call(editor, 'attach');
    expect(await inPet(editor, 'const p = m.editorPort(); return [p.paired(), p.status(), p.note(arg), p.gesture("pat")];', 'Written in the editor'))
      .toEqual([true, { state: 'on', peer: true }, true, true]);
    await expect.poll(() => inPet<{ t: string }[]>(b, "return JSON.parse(localStorage.getItem('nibbo.inbox') ?? '[]');").then((n) => n.map((x) => x.t)), POLL)
      .toContain('Written in the editor');
    await expect.poll(() => count(b, 'r_pat'), POLL).toBe(1);
    await editor.close();
    expect(a.errors).toEqual([]);
  });

  it('a live message to a partner whose window is closed answers false and leaves nothing queued', async () => {
    const [a] = await bothOn();
    await world.b.closePet();
    await expect.poll(() => link(a), POLL).toEqual({ state: 'on', peer: false });
    expect(await inPet(a, "return [m.pet().canBeat(), m.pet().beat(true), m.pet().visit()];")).toEqual([false, false, false]);
    expect(await inPet(a, "return Object.keys(localStorage).filter((k) => k.startsWith('nibbo.cloud.out.')).length;")).toBe(0);
  });

  it('both links go off when the relay stops, and on again within the back-off once it is back', async () => {
    const [a, b] = await bothOn();
    await world.stopRelay();
    await expect.poll(async () => [(await link(a) as { state: string }).state, (await link(b) as { state: string }).state], POLL).toEqual(['off', 'off']);
    await world.startRelay();
    const back = Date.now();
    await bothOn();
    // Each attempt while the relay was away waits longer (at most 20 s); the
    // wait that was running when it came back, plus the reconnect itself.
    expect(Date.now() - back).toBeLessThanOrEqual(20_000 * 1.15 + 2000);
    expect(BACKOFF_BASE_MS).toBe(700);
    // Messages flow again.
    expect(await inPet(a, "return m.pet().gift('flower');")).toBe(true);
    await expect.poll(() => count(b, 'r_gift "flower"'), POLL).toBe(1);
  });

  it('two crossing visit requests become one visit: the smaller request is accepted, and the guest goes home when called', async () => {
    const [a, b] = await bothOn();
    const [okA, okB] = await Promise.all([inPet(a, 'return m.pet().visit();'), inPet(b, 'return m.pet().visit();')]);
    expect([okA, okB]).toEqual([true, true]);
    const pendingVisit = (h: PageHandle) => inPet<boolean>(h, 'return m.pet().waiting().visitPending;');
    await expect.poll(async () => [await pendingVisit(a), await pendingVisit(b)].filter(Boolean).length, POLL).toBe(1);
    const [host, guest] = (await pendingVisit(a)) ? [a, b] : [b, a];
    expect(await inPet(host, 'return m.pet().acceptVisit();')).toBe(true);
    expect(await inPet(guest, 'return m.pet().acceptVisit();')).toBe(false);
    await expect.poll(() => count(guest, 'leave'), POLL).toBe(1);
    expect(await count(host, 'host')).toBe(1);
    expect(await count(guest, 'host')).toBe(0);
    await inPet(guest, 'm.pet().callHome();');
    await expect.poll(() => call(host, 'stageCalls'), POLL).toContain('guestLeave');
    expect(await call(guest, 'stageCalls')).toContain('home');
  });

  it('a legacy pair\'s pet windows carry a hug and a note once, through a reload', async () => {
    const secret = Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url');
    const legacyPet = async (role: 'a' | 'b') => {
      const h = await openPage(BLANK_PATH, { bridge: false, storage: { 'nibbo.pair': JSON.stringify({ url: world.relay().url, role, secret }) } });
      await h.load(PET_MODULE);
      await call(h, 'startPet', { legacy: true });
      return h;
    };
    const a = await legacyPet('a');
    const b = await legacyPet('b');
    await expect.poll(async () => [await link(a), await link(b)], POLL).toEqual([{ state: 'on', peer: true }, { state: 'on', peer: true }]);
    expect(await inPet(a, "return [m.pet().gesture('hug'), m.pet().note('Legacy hello')];")).toEqual([true, true]);
    await expect.poll(() => count(b, 'r_hug'), POLL).toBe(1);
    await b.page.reload();
    await b.load(PET_MODULE);
    await call(b, 'startPet', { legacy: true });
    await expect.poll(() => link(b), POLL).toEqual({ state: 'on', peer: true });
    expect(await inPet(a, "return m.pet().gift('cake');")).toBe(true);
    await expect.poll(() => count(b, 'r_gift "cake"'), POLL).toBe(1);
    expect(await count(b, 'r_hug')).toBe(1);
    expect(await inPet<{ t: string }[]>(b, "return JSON.parse(localStorage.getItem('nibbo.inbox'));").then((n) => n.map((x) => x.t))).toEqual(['Legacy hello']);
    for (const h of [a, b]) await h.close();
  });

  it('after every kind went through, the relay\'s stored files hold none of the texts', async () => {
    const [a, b] = await bothOn();
    for (const m of everyKind(Date.now())) expect(await inPet(a, 'return m.pet().send(arg);', m), String(m.k)).toBe(true);
    await expect.poll(() => inPet<{ t: string }[]>(b, "return JSON.parse(localStorage.getItem('nibbo.inbox') ?? '[]');").then((n) => n.map((x) => x.t)), POLL)
      .toEqual(expect.arrayContaining([TEXTS.note, TEXTS.whisper]));
    // The live kinds too: a heartbeat and a visit request.
    expect(await inPet(a, 'return m.pet().beat(true);')).toBe(true);
    await world.stopRelay();
    expect(storedSomething(world.persist)).toBe(true);
    expect(leaks(world.persist)).toEqual([]);
    await world.startRelay();
    // Requests refused while the relay was stopped are the only errors the pages logged.
    for (const h of [a, b, world.a.first, world.b.first]) expect(h.errors.filter((e) => !/net::ERR_CONNECTION_(RESET|REFUSED)/.test(e))).toEqual([]);
  });
});
