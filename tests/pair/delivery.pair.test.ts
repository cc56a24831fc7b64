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

it("leaves none of the owners' texts in the relay's files", () => {
  expect(rig.leaks([...rig.texts, trace], [Buffer.from(trace, 'base64url')])).toEqual([]);
});
