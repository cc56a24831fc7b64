// The two-computer rig's short form (its whole set: `make test-pair`): two
// owners pair on their Connect pages on two desktops, a note waits while
// the partner's program is closed, and another survives a relay restart in
// the middle of the sync run that uploads it; each arrives once, and the
// relay's files hold neither text.
import { expect, it } from 'vitest';
import { type Computer, usePairRig } from '../pair/rig';

const rig = usePairRig();

it('pairs two owners, delivers once through a closed program and a relay restart mid-sync, and keeps the texts from the relay', { timeout: 240_000 }, async () => {
  const { a, b }: { a: Computer; b: Computer } = await rig.pairedOwners();
  const waited = 'Back late, there is soup in the fridge';
  const restarted = 'The soup was lovely';

  await rig.close(b);
  expect(await rig.note(a, waited)).toBe(true);
  await rig.standAs(a, [waited], 'Sent');
  await rig.reopen(b);
  await rig.linked(b);
  await rig.settled(a, b, [waited]);

  const held = rig.cloud.proxy.hold(/^POST \/v2\/append/, 'answer', await rig.deviceOf(b));
  expect(await rig.note(b, restarted)).toBe(true);
  const upload = await held;
  rig.fault('relay restarted mid-sync');
  await rig.cloud.restartRelay(async () => upload.drop());
  for (const c of [a, b]) await rig.linked(c, true, 90_000);
  await rig.standAs(b, [restarted], 'Sent');
  await rig.settled(b, a, [restarted]);

  expect(rig.leaks([waited, restarted])).toEqual([]);
});
