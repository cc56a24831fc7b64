// Two paired owners keep writing to each other while the way between them
// breaks: the relay restarts in the middle of a sync run, its port refuses
// for a minute, a page is killed during a sync run, the two computers'
// clocks are a minute apart, a computer's local storage is full, and the
// relay answers two seconds late. After each, everything sent arrived once
// (nothing lost, nothing doubled) and each owner's pages tell the truth
// about the link and about what was sent.
import { afterEach, expect, it } from 'vitest';
import { type Computer, usePairRig } from './rig';

const rig = usePairRig();
let a: Computer;
let b: Computer;

const text = (what: string) => rig.text(what);
const send = async (from: Computer, ...texts: string[]) => {
  for (const t of texts) expect(await rig.note(from, t)).toBe(true);
};

/** Each side's notes stand as sent, and each arrived once at the other side. */
async function arrived(fromA: string[], fromB: string[]): Promise<void> {
  await rig.standAs(a, fromA, 'Sent');
  await rig.standAs(b, fromB, 'Sent');
  await rig.settled(a, b, fromA);
  await rig.settled(b, a, fromB);
}

/** A and B each send their notes, which then arrive. */
async function exchange(fromA: string[], fromB: string[]): Promise<void> {
  await send(a, ...fromA);
  await send(b, ...fromB);
  await arrived(fromA, fromB);
}

// Whatever a fault left behind, the next one starts on a sound path.
afterEach(() => rig.cloud.proxy.reset());

it('pairs two owners whose pets are then in touch with each other', async () => {
  ({ a, b } = await rig.pairedOwners());
});

it('loses and doubles nothing when the relay restarts in the middle of a sync run', async () => {
  const notes = [text('The plumber comes on Tuesday'), text('Bring the umbrella')];
  // The relay takes A's upload; before A hears the answer, the relay goes down.
  const held = rig.cloud.proxy.hold(/^POST \/v2\/append/, 'answer', await rig.deviceOf(a));
  await send(a, ...notes);
  const upload = await held;
  rig.fault('relay restarted mid-sync');
  await rig.cloud.restartRelay(async () => {
    upload.drop();
    for (const c of [a, b]) await expect.poll(() => rig.link(c)).not.toEqual({ state: 'on', peer: true });
  });
  for (const c of [a, b]) await rig.linked(c);
  await rig.standAs(a, notes, 'Sent');
  await rig.settled(a, b, notes);
  expect(await rig.cloudError(a)).toBeNull();
});

it("loses and doubles nothing while the relay's port refuses for a minute", async () => {
  rig.fault('port refused for a minute');
  await rig.cloud.proxy.refuse();
  const refusedAt = Date.now();
  // Both owners see that they are cut off, and what they send waits.
  for (const c of [a, b]) await expect.poll(() => rig.link(c).then((l) => l.state)).not.toBe('on');
  const fromA = [text('Are you still at work?')];
  const fromB = [text('Stuck on the train, sorry')];
  await send(a, ...fromA);
  await send(b, ...fromB);
  await rig.standAs(a, fromA, 'Queued');
  await rig.standAs(b, fromB, 'Queued');
  expect(await rig.link(a)).toEqual({ state: expect.not.stringMatching(/^on$/), peer: false });
  await expect.poll(() => rig.togetherLine(a)).toMatch(/^(Offline · messages queue here|Connecting…)$/);
  await a.drive.shot(a.host, 'faults-a-refused');
  await new Promise((r) => setTimeout(r, Math.max(0, 60_000 - (Date.now() - refusedAt))));
  await rig.cloud.proxy.accept();
  for (const c of [a, b]) await rig.linked(c, true, 90_000);
  await expect.poll(() => rig.togetherLine(a)).toBe('Partner online');
  // A killed page later is the program's only one.
  await a.host.close('editor');
  await arrived(fromA, fromB);
  for (const c of [a, b]) expect(await rig.cloudError(c)).toBeNull();
});

/** A sends; the relay takes `call` and, before the program that made it hears the answer, that program's page (`victim`'s) is killed. */
async function killedDuring(call: RegExp, victim: Computer, what: string): Promise<void> {
  const notes = [text(what)];
  const held = rig.cloud.proxy.hold(call, 'answer', await rig.deviceOf(victim));
  await send(a, ...notes);
  const caught = await held;
  rig.fault('page killed mid-sync');
  const killed = rig.killPage(victim);
  // The answer finds nobody: the page that asked is gone.
  caught.drop();
  await killed;
  await rig.linked(victim);
  await rig.standAs(a, notes, 'Sent');
  await rig.settled(a, b, notes);
}

it('loses and doubles nothing when a page is killed during a sync run', async () => {
  await killedDuring(/^POST \/v2\/append/, a, 'Feed the cat at six');
  // And on the receiving side, while it fetches what waits.
  await killedDuring(/^POST \/v2\/history/, b, 'And water the basil');
});

it("delivers once and shows the link truthfully with the two computers' clocks a minute apart", async () => {
  rig.fault('clocks 60 s apart');
  await rig.shiftClock(b, 60_000);
  const fromA = [text('Meet at the station clock')];
  const fromB = [text('Running a minute late')];
  await exchange(fromA, fromB);
  for (const c of [a, b]) await rig.linked(c);
  await rig.shiftClock(b, 0);
});

it('refuses to send from a full local storage, and takes in what waited once there is room again', async () => {
  rig.fault('local storage full');
  const full = await rig.fillStorage(a);
  const fromB = [text('Did you get my last message?')];
  try {
    // A full storage cannot queue the note: the send says no at once and leaves nothing behind.
    const refused = 'This one cannot be kept';
    expect(await rig.note(a, refused)).toBe(false);
    expect(Object.keys(await rig.outgoing(a))).not.toContain(refused);
    // What B sends meanwhile waits in the archive until A can file it.
    await send(b, ...fromB);
    await rig.standAs(b, fromB, 'Sent');
  } finally {
    await full.free();
  }
  await rig.settled(b, a, fromB);
  const fromA = [text('Yes, all of them')];
  await send(a, ...fromA);
  await rig.standAs(a, fromA, 'Sent');
  await rig.settled(a, b, fromA);
  for (const c of [a, b]) expect(await rig.cloudError(c)).toBeNull();
});

it('delivers once while the relay answers two seconds late', async () => {
  rig.fault('relay answers 2 s late');
  rig.cloud.proxy.delayMs = 2000;
  const fromA = [text('Slow line today'), text('Still there?')];
  const fromB = [text('Here, just slow')];
  await exchange(fromA, fromB);
  for (const c of [a, b]) await rig.linked(c);
  for (const c of [a, b]) expect(await rig.cloudError(c)).toBeNull();
});

it("leaves none of the owners' texts in the relay's files", () => {
  expect(rig.leaks([...rig.texts])).toEqual([]);
});
