// What two paired owners send each other from their pets: notes and gestures
// that wait in the shared archive while the partner's program is closed and
// arrive once when it opens, live messages that reach the partner's page
// only while it is online, and each side's truthful view of the other's
// presence. The relay's files hold none of the texts afterwards.
import { expect, it } from 'vitest';
import { type Computer, usePairRig } from './rig';

const rig = usePairRig();
const sent: string[] = [];
let a: Computer;
let b: Computer;

const text = (what: string) => {
  const t = `${what} #${sent.length + 1}`;
  sent.push(t);
  return t;
};

it('pairs two owners whose pets are then in touch with each other', async () => {
  ({ a, b } = await rig.pairedOwners());
  a.desk.shot('delivery-a-linked');
});

it('keeps what A sends while B is closed and delivers it once when B opens', async () => {
  await rig.close(b);
  await rig.linked(a, false);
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
  expect(rig.leaks(sent)).toEqual([]);
});
