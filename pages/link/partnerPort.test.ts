import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../tests/support/memoryStorage';
import { createPartnerPort, linkStatusText, noPartner, type LinkStatus, type PartnerPort } from '.';

// Every way to send something, with arguments a caller would pass.
const SENDS: [string, (p: PartnerPort) => boolean][] = [
  ['send', (p) => p.send({ k: 'ack', ref: 'abc', what: 'done', about: 'rem' })],
  ['gesture', (p) => p.gesture('hug')],
  ['gift', (p) => p.gift('flower')],
  ['mood', (p) => p.mood('happy')],
  ['clear mood', (p) => p.mood('clear')],
  ['note', (p) => p.note('hello', { urgent: true })],
  ['night', (p) => p.night()],
  ['beat', (p) => p.beat(true)],
  ['forgive', (p) => p.forgive('0123456789abcdef')],
  ['visit', (p) => p.visit()],
  ['acceptVisit', (p) => p.acceptVisit()],
  ['playWaiting', (p) => p.playWaiting()],
  ['pickUpMessage', (p) => p.pickUpMessage()],
  ['pickUpWhisper', (p) => p.pickUpWhisper()],
];

describe('the partner side without a pair', () => {
  for (const window of ['pet', 'editor'] as const) {
    it(`in the ${window} window reports no partner and refuses every send, keeping nothing`, () => {
      const store = new MemoryStorage({ 'nibbo.cfg': '{}' });
      const port = createPartnerPort({ window, store, now: () => 1_000 });
      expect([port.paired(), port.paused(), port.role(), port.pairKey(), port.partner()]).toEqual([false, false, null, null, null]);
      expect(port.status()).toEqual({ state: 'off', peer: false });
      expect(port.waiting()).toEqual({ gestures: 0, whispers: 0, messages: 0, visitPending: false, ourAnger: false });
      expect([port.hasWaiting(), port.canBeat(), port.isCurrentAnger('0123456789abcdef'), port.jarCounts('all'), port.takeMilestone()]).toEqual([false, false, false, null, null]);
      for (const [name, send] of SENDS) expect(send(port), name).toBe(false);
      port.callHome();
      port.reconnect();
      port.chest();
      port.tick(0.2);
      port.jarCount('pat', { source: 'personal' });
      expect(store.writes).toBe(0);
      expect(store.snapshot()).toEqual({ 'nibbo.cfg': '{}' });
    });
  }

  it('hands each window its own object, so replacing a member stays local', () => {
    const a = noPartner();
    const b = noPartner();
    a.paired = () => true;
    a.waiting().gestures = 3;
    expect(b.paired()).toBe(false);
    expect(a.waiting().gestures).toBe(0);
    expect(b.status()).not.toBe(b.status());
  });
});

describe('linkStatusText', () => {
  const cases: [LinkStatus, boolean, string][] = [
    [{ state: 'on', peer: true }, true, 'Delivery paused'],
    [{ state: 'off', peer: false }, true, 'Delivery paused'],
    [{ state: 'on', peer: true }, false, 'Partner online'],
    [{ state: 'on', peer: false }, false, 'Partner offline'],
    [{ state: 'connecting', peer: true }, false, 'Connecting…'],
    [{ state: 'off', peer: true }, false, 'Offline · messages queue here'],
  ];
  it.each(cases)('%o, paused %s: %s', (status, paused, text) => {
    expect(linkStatusText(status, paused)).toBe(text);
  });
});
