// The partner's moments in the real pet page, with the partner side replaced
// in the page by a fake port that plays what "arrived" on the desk's stage:
// a hug, a kiss, a gift taken with a poke, the partner's mood, a message and
// a sealed whisper, an apology and a kiss sent. Each scene is photographed.
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeHarness, openDeskPage, type DeskPageHandle, type PageHandle } from '../harness';
import { FAKE_ANGER, FAKE_PARTNER_PORT } from '../support';

afterAll(closeHarness);

const AT = new Date(2024, 2, 4, 10, 0).getTime();
const CFG = { owner: 'Mia', name: 'Pip', giver: 'Bo', desk: { roam: false }, personality: { chatty: 1 } };

type Desk = DeskPageHandle;

let open: PageHandle | null = null;
afterEach(async () => {
  await open?.close();
  open = null;
});

async function openDesk(): Promise<Desk> {
  const d = await openDeskPage(AT, CFG, { born: AT - 3 * 86_400_000, intro: true, noteAt: AT, hello: new Date(AT).toDateString() });
  open = d.h;
  await d.desk(FAKE_PARTNER_PORT);
  await d.desk(AT_EASE);
  return d;
}

const AT_EASE = '(b.life.stop(), S.quirk = null, S.walk = 0, S.directT = 0, S.doze = 0, b.ctx.hush(), true)';
const words = (d: Desk) => d.h.page.locator('#words').textContent();
const button = (d: Desk, label: string) => d.h.page.locator('#acts button', { hasText: label });

describe('partner moments in the pet page', () => {
  it('a hug and a kiss arrive with buttons to answer them; answering sends the gesture', async () => {
    const d = await openDesk();
    expect(await d.desk<boolean>('stage.canPlayGesture()')).toBe(true);
    await d.desk(`stage.play('r_hug')`);
    await d.runUntil(`document.getElementById('words').textContent === 'A hug from Bo'`, 5000);
    await d.run(600);
    await d.h.screenshot('partner-hug');
    await button(d, 'Hug back').click();
    expect(await words(d)).toBe('Hug queued ♥');
    expect(await d.desk('globalThis.__sent')).toEqual(['gesture:hug']);

    await d.desk(AT_EASE);
    await d.desk(`stage.play('r_kiss')`);
    await d.runUntil(`document.getElementById('words').textContent === 'A kiss from Bo'`, 5000);
    await d.run(400);
    await d.h.screenshot('partner-kiss');
    await expect.poll(() => button(d, 'Kiss back').count()).toBe(1);
  });

  it('a gift is fetched, held up and taken with a poke', async () => {
    const d = await openDesk();
    await d.desk(`stage.play('r_gift', 'flower')`);
    await d.runUntil(`S.offer !== null && S.offer.kind === 'gift'`, 20_000);
    await d.run(800);
    expect(await words(d)).toBe('Bo sent you 🌸! tap me');
    await d.h.screenshot('partner-gift');
    // A poke on the pet opens the offer.
    await d.desk(`d.interaction.offers.open()`);
    expect(await d.desk('globalThis.__sent')).toEqual([{ k: 'ack', ref: 'gift', what: 'accepted', about: 'rem' }]);
    expect(await words(d)).toBe('a flower for my ear ♥');
    await d.run(1500);
    await d.h.screenshot('partner-gift-taken');
  });

  it('the partner’s mood shows on the chest and in its scene', async () => {
    const d = await openDesk();
    await d.desk(`(stage.showChest({ m: 'sad', t: '', ref: null, at: ${AT} }), stage.play('chest', 'sad'))`);
    await d.runUntil(`document.getElementById('words').textContent === 'Bo is feeling low… send a hug?'`, 10_000);
    await d.run(500);
    await d.h.screenshot('partner-mood-sad');
    await button(d, '🤗 send a hug').click();
    expect(await d.desk('globalThis.__sent')).toEqual(['gesture:hug']);

    await d.desk(AT_EASE);
    await d.desk(`(stage.showChest({ m: 'angry', t: '', ref: '${FAKE_ANGER}', at: ${AT} }), stage.play('chest', 'angry'))`);
    await d.runUntil(`S.grumpBubble`, 5000);
    await d.run(700);
    await d.h.screenshot('partner-mood-angry');
    await d.desk('stage.endGrump()');
    expect(await d.desk('S.grumpBubble')).toBe(false);
  });

  it('a message waits with its age and opens; a sealed whisper shows only its envelope', async () => {
    const d = await openDesk();
    await d.desk(`(globalThis.__inbox.push({ t: 'dinner at 7? ♥', id: 'n1', at: ${AT - 12 * 60_000} }), true)`);
    await d.runUntil(`S.offer !== null && S.offer.kind === 'note'`, 5000);
    await d.run(600);
    expect(await words(d)).toBe('A message for you');
    expect(await d.h.page.locator('#head').textContent()).toContain('from Bo · 12 min ago');
    await d.h.screenshot('partner-message');
    await button(d, 'Open message').click();
    expect(await words(d)).toBe('dinner at 7? ♥');
    await d.run(300);
    await d.h.screenshot('partner-message-open');
    expect(await d.desk('globalThis.__sent')).toEqual(['jar:note', 'read:n1']);

    await d.desk(AT_EASE);
    await d.desk(`(globalThis.__inbox.push({ t: 'you are my favourite', tone: 'tender', id: 'w1', at: ${AT} }), true)`);
    await d.runUntil(`S.offer !== null && S.offer.kind === 'note'`, 5000);
    await d.run(600);
    expect(await words(d)).toBe('A sealed whisper');
    await d.h.screenshot('partner-whisper');
    await d.desk(`d.interaction.offers.open()`);
    expect(await d.desk<string>('S.offer && S.offer.kind')).toBe('note');
  });

  it('an apology waits until petted; a kiss sent flies off', async () => {
    const d = await openDesk();
    await d.desk(`stage.play('r_sorry', '${FAKE_ANGER}')`);
    await d.runUntil(`S.offer !== null && S.offer.kind === 'sorry'`, 30_000);
    await d.run(800);
    expect(await words(d)).toBe('Bo says sorry… 🙏\npet me if it is okay');
    await d.h.screenshot('partner-sorry');
    await d.desk(`d.interaction.offers.forgive()`);
    expect(await words(d)).toBe('okay ♥ all forgiven');
    expect(await d.desk('globalThis.__sent')).toEqual([`forgive:${FAKE_ANGER}`]);

    await d.desk(AT_EASE);
    await d.desk(`stage.play('s_kiss')`);
    await d.runUntil(`S.quirk === 'blowkiss'`, 3000);
    await d.run(1200);
    await d.h.screenshot('partner-kiss-sent');
  });

  it('gestures waiting behind the button play from "Play next"; a heartbeat lights the chest', async () => {
    const d = await openDesk();
    await d.desk(`(b.partner.playWaiting = () => (globalThis.__sent.push('next'), true), stage.showWaiting(2), true)`);
    expect(await words(d)).toBe('2 gestures from Bo are waiting');
    await d.h.screenshot('partner-waiting');
    await button(d, 'Play next').click();
    expect(await d.desk('globalThis.__sent')).toEqual(['next']);
    await d.desk(`(stage.heartbeat(true), true)`);
    await d.run(800);
    await d.h.screenshot('partner-heartbeat');
    expect(await d.desk('d.behaviour.pose.lightPulse')).toBe(1);
  });

  it('the menu sends through the partner side and follows the link while open', async () => {
    const d = await openDesk();
    await d.desk('(d.menu.open(), true)');
    const presence = d.h.page.locator('#menu .presence');
    await expect.poll(() => presence.textContent()).toBe('Online');
    await d.h.screenshot('partner-menu');
    await d.desk(`(b.partner.status = () => ({ state: 'off', peer: false }), true)`);
    await d.runUntil(`document.querySelector('#menu .presence').textContent === 'Reconnect'`, 2000);
    await d.h.page.locator('#menu button[aria-label="Send hug"]').click();
    expect(await d.desk('globalThis.__sent')).toEqual(['gesture:hug']);
    expect(await d.desk('d.menu.view.open')).toBe(false);
  });

  it('a message that comes while the pet is busy waits behind the button, which brings it up', async () => {
    const d = await openDesk();
    // Busy: something of the owner's asks in the bubble.
    await d.desk(`(b.ctx.say('Stretch a little?', 60, { asking: true, force: true }), globalThis.__inbox.push({ t: 'hi', id: 'n1', at: ${AT} }), d.interaction.waiting.recheck(), true)`);
    await d.runUntil(`document.getElementById('waiting').hidden === false`, 3000);
    expect(await d.desk('S.offer')).toBeNull();
    expect(await d.h.page.locator('#waiting').getAttribute('aria-label')).toBe('Something is waiting');
    await d.h.screenshot('partner-waiting-button');
    await d.h.page.locator('#waiting').click();
    expect(await d.desk('S.offer && S.offer.id')).toBe('n1');
    expect(await words(d)).toBe('A message for you');
  });

  it('pausing delivery from the editor puts the partner’s gift away to come back later', async () => {
    const d = await openDesk();
    await d.desk(`(d.interaction.offers.offer('gift', { gift: 'cake', emoji: '🍰' }), true)`);
    expect(await words(d)).toBe('Bo sent you 🍰! tap me');
    await d.desk('(b.partner.paused = () => true, true)');
    // The editor's write as this window hears of it.
    await d.desk(`(localStorage.setItem('nibbo.pair.paused', 'true'), dispatchEvent(new StorageEvent('storage', { key: 'nibbo.pair.paused', newValue: 'true', oldValue: null })), true)`);
    await d.run(200);
    expect(await d.desk('[S.offer, S.again && S.again.kind, document.getElementById("bubble").classList.contains("on")]')).toEqual([null, 'gift', false]);
  });
});
