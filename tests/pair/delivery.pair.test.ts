// What two paired owners send each other from their pets: notes and gestures
// that wait in the shared archive while the partner's program is closed and
// arrive once when it opens, a drawing, live messages that reach the partner's page
// only while it is online, and each side's truthful view of the other's
// presence. The relay's files hold none of the texts afterwards.
import { expect, it } from 'vitest';
import { encodeTrace } from '../../pages/link/sky/trace';
import { type Computer, usePairRig } from './rig';

const rig = usePairRig();
let trace = '';
let a: Computer;
let b: Computer;

const text = (what: string) => rig.text(what);

it('pairs two owners whose pets are then in touch with each other', async () => {
  ({ a, b } = await rig.pairedOwners());
  a.desk.shot('delivery-a-linked');
});

it('keeps what A sends while B is closed and delivers it once when B opens', async () => {
  await rig.close(b);
  await rig.linked(a, false);
  await expect.poll(() => rig.togetherLine(a)).toBe('Partner offline');
  const notes = [text('Dinner is in the oven, love'), text('Call your mother back')];
  for (const n of notes) expect(await rig.note(a, n)).toBe(true);
  expect(await rig.gesture(a, 'hug')).toBe(true);
  // Uploaded, though B is away: A's pages say so.
  await rig.standAs(a, notes, 'Sent');
  expect(await rig.cloudError(a)).toBeNull();

  await rig.reopen(b);
  await rig.linked(b);
  await rig.linked(a);
  await expect.poll(() => rig.inbox(b), { timeout: 60_000 }).toEqual(expect.arrayContaining(notes));
  await rig.settled(a, b, notes);
  const delivered = await b.host.evaluate<string[]>('main', `return JSON.parse(localStorage.getItem('nibbo.cloud.delivered') ?? '[]');`);
  expect(new Set(delivered).size).toBe(delivered.length);
  b.desk.shot('delivery-b-reopened');

  // And the other way round.
  await rig.close(a);
  await rig.linked(b, false);
  const back = [text('Saw the oven, thank you')];
  expect(await rig.note(b, back[0]!)).toBe(true);
  await rig.standAs(b, back, 'Sent');
  await rig.reopen(a);
  await rig.linked(a);
  await rig.settled(b, a, back);
});

it('carries a drawing in a tender note once, as it was drawn', async () => {
  // A heart in two strokes, as an owner would draw it with the pointer.
  const half = (side: number) =>
    Array.from({ length: 24 }, (_, i) => {
      const a = (i / 23) * Math.PI;
      return { x: 180 + side * (60 * Math.sin(a)), y: 60 + 70 * (1 - Math.cos(a)) - 30 * Math.sin(a * 2), t: i * 16 };
    });
  trace = encodeTrace([{ ink: 0, points: half(1) }, { ink: 1, points: half(-1) }])!;
  expect(trace).toBeTruthy();
  const words = text('Drew you a heart on the sky');
  expect(await a.host.evaluate<boolean>('main', `return globalThis.__pomuDesk.behaviour.partner.send({ k: 'note', t: ${JSON.stringify(words)}, tone: 'tender', trace: ${JSON.stringify(trace)} });`)).toBe(true);
  rig.figures.messages++;
  await expect.poll(() => b.host.evaluate<string[]>('main', `return JSON.parse(localStorage.getItem('nibbo.inbox') ?? '[]').map((n) => n.trace ?? '');`), { timeout: 60_000 }).toEqual([trace]);
  await rig.settled(a, b, [words]);
});

it('carries live messages only while the partner is online, and shows each side when the other comes and goes', async () => {
  await rig.watchLive(b);
  await rig.linked(a);
  const canBeat = (c: Computer) => c.host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.partner.canBeat();');
  expect(await canBeat(a)).toBe(true);
  expect(await a.host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.partner.beat(true);')).toBe(true);
  rig.figures.messages++;
  await expect.poll(() => rig.liveSeen(b)).toBe(1);
  expect(await a.host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.partner.beat(false);')).toBe(true);
  rig.figures.messages++;
  await expect.poll(() => rig.liveSeen(b)).toBe(2);

  await rig.close(b);
  await rig.linked(a, false);
  expect(await canBeat(a)).toBe(false);
  expect(await a.host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.partner.beat(true);')).toBe(false);

  await rig.reopen(b);
  await rig.linked(b);
  await rig.linked(a);
  expect(await canBeat(a)).toBe(true);
  expect(await canBeat(b)).toBe(true);
});

it("walks A's pet over to B's desk when B's owner accepts, shows it there as a guest in A's look, and brings it home", async () => {
  // Both pets at ease and left to themselves: the notes of the tests before read (a pet holding up a
  // message does not leave), and nothing of their own (a bedtime wind-down at night) to end the visit's scenes.
  for (const c of [a, b]) {
    await c.host.evaluate(
      'main',
      'const b = globalThis.__pomuDesk.behaviour; for (const n of b.partner.notes()) b.partner.markRead(n); b.state.offer = null; delete b.hooks.dailyClock; b.stored.intro = true; b.ctx.hush(); b.life.stop(); b.state.walk = 0; return 0;',
    );
  }
  await rig.linked(a);
  await rig.linked(b);
  const inDesk = <T>(c: Computer, body: string) => c.host.evaluate<T>('main', `const d = globalThis.__pomuDesk; const b = d.behaviour; ${body}`);
  // A's pet gets a name of its own, so that B's guest shows whose look it wears.
  await inDesk(a, "const c = JSON.parse(localStorage.getItem('nibbo.cfg') ?? '{}'); c.name = 'Pip'; localStorage.setItem('nibbo.cfg', JSON.stringify(c)); d.checkConfig(); return 0;");
  await expect.poll(() => inDesk<string>(a, 'return d.cfg().name;')).toBe('Pip');
  const aName = 'Pip';
  expect(await inDesk<boolean>(a, 'return b.partner.visit();')).toBe(true);
  await expect.poll(() => inDesk<boolean>(b, 'return b.partner.waiting().visitPending;'), { timeout: 30_000 }).toBe(true);
  expect(await inDesk<boolean>(b, 'return b.partner.acceptVisit();')).toBe(true);
  // A's pet leaves its own desk; B's desk has A's pet as its guest.
  await expect.poll(() => inDesk<boolean>(a, 'return b.state.away !== null;'), { timeout: 30_000 }).toBe(true);
  await expect.poll(() => inDesk<boolean>(b, 'return d.visits.visitor?.arrived === true;'), { timeout: 30_000 }).toBe(true);
  // The guest wears the look A's pet sent with the request: its name among it.
  expect(await inDesk<string>(b, 'return d.visits.visitor.name;')).toBe(aName);
  b.desk.shot('delivery-b-hosting');
  a.desk.shot('delivery-a-away');
  // Called home, A's pet comes back and B's guest walks off.
  await inDesk(a, 'b.partner.callHome(); return 0;');
  await expect.poll(() => inDesk<boolean>(a, 'return b.state.away === null;'), { timeout: 30_000 }).toBe(true);
  await expect.poll(() => inDesk<boolean>(b, 'return d.visits.visitor === null;'), { timeout: 30_000 }).toBe(true);
});

it("leaves none of the owners' texts in the relay's files", () => {
  expect(rig.leaks([...rig.texts, trace], [Buffer.from(trace, 'base64url')])).toEqual([]);
});
