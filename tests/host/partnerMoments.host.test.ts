// The partner's moments on the real program, with the page's partner side
// replaced by a fake partner that delivers them to the desk's stage: each
// moment is played and photographed on the desktop, and the gift is taken
// with a real click on the pet.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { SCREENSHOT_DIR as SHOTS } from '../harness';
import { FAKE_ANGER, FAKE_PARTNER_PORT } from '../support';
import { waitFor } from './desktop';
import { restOnThePet } from './host';
import { petWindowShot, quietPet } from './petWindow';
import { useTestDesktop } from './testDesktop';

const { desktop: desk, host, shot } = useTestDesktop({ width: 1280, height: 800, strut: 40, host: true });

const inPage = <T>(body: string) =>
  host.evaluate<T>('main', `const d = globalThis.__pomuDesk, b = d.behaviour, S = b.state, stage = d.partner.stage; ${body}`);
const words = () => inPage<string>("return document.getElementById('words').textContent;");
const atEase = () => inPage('d.interaction.offers.clear(); if (globalThis.__inbox) globalThis.__inbox = []; b.life.stop(); if (S.act === "sleep") b.setAct("idle"); S.quirk = null; S.walk = 0; S.directT = 0; S.doze = 0; b.ctx.hush(); S.still = 0; S.touchAt = Date.now(); b.cfg().personality.chatty = 1; return 0;');

/** The moments: [picture, what starts it, the words it shows]. */
const MOMENTS: Array<[string, string, string]> = [
  ['hug', "stage.play('r_hug')", 'A hug from {giver}'],
  ['kiss', "stage.play('r_kiss')", 'A kiss from {giver}'],
  ['pat', "stage.play('r_pat')", 'a pat from {giver}'],
  ['needhug', "stage.play('r_needhug')", '{giver} could use a hug'],
  ['loveyou', "stage.play('r_love')", '{giver} loves you ♥'],
  ['missyou', "stage.play('r_miss')", '{giver} misses you 🥺'],
  ['mood-happy', "(stage.showChest({ m: 'happy', t: '', ref: null, at: Date.now() }), stage.play('chest', 'happy'))", 'A little cheer from {giver}'],
  ['mood-sad', "(stage.showChest({ m: 'sad', t: '', ref: null, at: Date.now() }), stage.play('chest', 'sad'))", '{giver} is feeling low… send a hug?'],
  ['mood-angry', `(stage.showChest({ m: 'angry', t: '', ref: '${FAKE_ANGER}', at: Date.now() }), stage.play('chest', 'angry'))`, 'A little grump from {giver}'],
  ['goodnight', "stage.play('goodnight', 'them')", '{giver} says good night 🌙'],
  ['waiting', 'stage.showWaiting(2)', '2 gestures from {giver} are waiting'],
  ['visit-asked', "stage.showVisit('0123456789abcdef')", '{giver}’s pet would like to visit'],
  ['ack-done', "stage.react({ kind: 'ack', what: 'done', text: 'water the plants' })", '{giver} did it ✓: water the plants'],
  ['message', "(globalThis.__inbox.push({ t: 'dinner at 7? ♥', id: 'n1', at: Date.now() - 600000 }), d.interaction.waiting.recheck())", 'A message for you'],
  ['whisper', "(globalThis.__inbox = [{ t: 'you are my favourite', tone: 'tender', id: 'w1', at: Date.now() }], d.interaction.waiting.recheck())", 'A sealed whisper'],
  ['sorry', `stage.play('r_sorry', '${FAKE_ANGER}')`, '{giver} says sorry… 🙏\npet me if it is okay'],
];

/** What the owner sends, acted out by the pet: [picture, scene and its argument, when to take the picture]. */
const SENT: Array<[string, string, string]> = [
  ['sent-kiss', "stage.play('s_kiss')", "S.quirk === 'blowkiss' && S.quirkT > 0.8"],
  ['sent-hug', "stage.play('s_hug')", "S.quirk === 'hug' && S.quirkT > 0.8"],
  ['sent-gift', "stage.play('s_gift', 'flower')", "b.life.scene === 's_gift' && S.walk !== 0"],
  ['sent-sorry', "stage.play('s_sorry')", "S.quirk === 'sigh'"],
  ['sent-miss', "stage.play('s_miss')", "S.now.turn > 0.5 || S.now.turn < -0.5"],
];

describe('partner moments on the desktop', () => {
  it('plays and photographs every moment the partner sends, and what the owner sends', async () => {
    await quietPet(host);
    await inPage(`return ${FAKE_PARTNER_PORT};`);
    const giver = await inPage<string>('return d.cfg().giver;');
    const crops: string[] = [];
    for (const [picture, start, text] of MOMENTS) {
      // Whatever the last moment left on offer goes (the inbox with it), so the next one may play.
      await atEase();
      await inPage(`${start}; return 0;`);
      const want = text.split('{giver}').join(giver);
      await waitFor(`"${want}"`, async () => (await words()) === want, 30_000);
      await new Promise((r) => setTimeout(r, 700));
      crops.push(await petWindowShot(shot, host, `host-partner-${picture}`));
    }
    for (const [picture, start, when] of SENT) {
      await atEase();
      await inPage(`${start}; return 0;`);
      await waitFor(picture, () => inPage<boolean>(`return ${when};`), 15_000);
      crops.push(await petWindowShot(shot, host, `host-partner-${picture}`));
    }
    const labels = [...MOMENTS, ...SENT].map((m) => m[0]);
    execFileSync('montage', [...crops.flatMap((c, i) => ['-label', labels[i]!, c]), '-tile', '6x', '-geometry', '+4+4', '-background', '#d8d2c4', join(SHOTS, 'host-partner-strip.png')]);
  }, 240_000);

  it('a gift arrives and a click on the pet takes it', async () => {
    await quietPet(host);
    await inPage(`return ${FAKE_PARTNER_PORT};`);
    await atEase();
    await inPage("stage.play('r_gift', 'cake'); return 0;");
    await waitFor('the gift held up', async () => (await inPage<string | null>('return S.offer && S.offer.kind;')) === 'gift', 30_000);
    await new Promise((r) => setTimeout(r, 700));
    shot('host-partner-gift');
    await restOnThePet(host, desk);
    desk.xdotool('click', '1');
    await waitFor('the gift taken', async () => (await words()) === 'cake!! 🍰 ♥', 10_000);
    expect(await inPage('return globalThis.__sent;')).toEqual([{ k: 'ack', ref: 'gift', what: 'accepted', about: 'rem' }]);
    shot('host-partner-gift-taken');
  }, 90_000);
});
