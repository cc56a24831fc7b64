import { describe, expect, it } from 'vitest';
import { saveReminders } from '../../shared';
import { createPartnerPet, type PartnerPet } from '../testing/partnerPet';
import { callsStage } from '../senses/calls';
import { defaultSeams } from '../senses/seams';
import { missWeight } from './scenes';
import { noteAge } from './notes';

const REF = '0123456789abcdef';

/** Runs frames until `p` holds, at most `seconds`. */
function runUntil(pet: PartnerPet, p: () => boolean, seconds = 30): void {
  for (let t = 0; t < seconds && !p(); t += 0.1) pet.run(0.1, 1 / 30);
  expect(p()).toBe(true);
}

/** A pet at ease: nothing running, nothing said. */
function atEase(pet: PartnerPet): void {
  pet.b.life.stop();
  pet.b.state.quirk = null;
  pet.b.state.walk = 0;
  pet.b.state.directT = 0;
  pet.speech.hush();
}

const words = (pet: PartnerPet) => pet.view.content?.words ?? '';
const buttons = (pet: PartnerPet) => (pet.view.content?.buttons ?? []).map((x) => x.label);
const press = (pet: PartnerPet, label: string) => pet.view.content!.buttons.find((x) => x.label === label)!.run();

/** Rubs across the pet's face until it counts a stroke or two. */
function pet(p: PartnerPet): void {
  p.P.over = true;
  let x = -100;
  for (let i = 0; i < 300; i++) {
    p.touch.rub({ part: 'face', x, y: 0, time: p.clock.now() });
    x = x > 100 ? -100 : x + 30;
    p.run(0.03, 0.03);
  }
}

describe('the gates for partner moments', () => {
  // [what is on, whether any moment may play, whether a gesture may]
  const cases: [string, (p: PartnerPet) => void, boolean, boolean][] = [
    ['nothing', () => {}, true, true],
    ['do-not-disturb', (p) => (p.b.state.dnd = true), false, false],
    ['paused delivery', (p) => (p.partner.paused = true), false, false],
    ['an offer', (p) => p.offers.offer('task', {}), false, false],
    ['the menu', (p) => (p.b.ui.menuOpen = true), false, false],
    ['held', (p) => (p.P.held = true), false, false],
    ['dozing', (p) => (p.b.state.doze = 1), false, false],
    ['away visiting', (p) => (p.b.state.away = { at: 0 }), false, false],
    ['a quirk', (p) => void p.b.quirk('nod'), true, false],
    ['a bubble', (p) => void p.speech.say('hi', 3, { force: true }), true, false],
    ['the jar held up', (p) => void p.b.life.start('jar'), false, false],
  ];
  it.each(cases)('with %s: canPlay %s, canPlayGesture %s', (_what, set, play, gesture) => {
    const p = createPartnerPet();
    atEase(p);
    set(p);
    expect(p.stage.canPlay(false)).toBe(play);
    expect(p.stage.canPlayGesture()).toBe(gesture);
  });

  it('small only lets a departing pet through; a jar held up only a big moment', () => {
    const p = createPartnerPet();
    atEase(p);
    p.b.ui.small = true;
    expect([p.stage.canPlay(true), p.stage.canPlay(true, { departing: true })]).toEqual([false, true]);
    p.b.ui.small = false;
    p.b.life.start('jar');
    expect([p.stage.canPlay(false), p.stage.canPlay(true)]).toEqual([false, true]);
  });
});

describe('received gestures', () => {
  it('a hug says so with a "Hug back" that sends a hug and says it was queued', () => {
    const p = createPartnerPet();
    atEase(p);
    expect(p.stage.play('r_hug')).toBe(true);
    runUntil(p, () => words(p) === 'A hug from Bo');
    expect(buttons(p)).toEqual(['Hug back']);
    expect(p.b.state.partnerBubble).toBe(true);
    press(p, 'Hug back');
    expect(p.partner.gestures).toEqual(['hug']);
    expect(words(p)).toBe('Hug queued ♥');
  });

  it('without a pair the kiss has no button, and a reply that cannot be queued says so', () => {
    const p = createPartnerPet();
    atEase(p);
    p.stage.play('r_kiss');
    runUntil(p, () => words(p) === 'A kiss from Bo');
    p.partner.paired = false;
    press(p, 'Kiss back');
    expect(words(p)).toBe('Couldn’t queue a reply');
    atEase(p);
    p.stage.play('r_kiss');
    runUntil(p, () => words(p) === 'A kiss from Bo');
    expect(buttons(p)).toEqual([]);
  });

  it('"love you" keeps the partner’s words up through the pet’s own love scene, then shows a heart', () => {
    const p = createPartnerPet();
    atEase(p);
    p.stage.play('r_love');
    p.run(2);
    expect(words(p)).toBe('Bo loves you ♥');
    runUntil(p, () => p.b.picture?.name === 'heart', 20);
  });

  it('the waiting bubble plays the next gesture; the visit bubble accepts the visit it names', () => {
    const p = createPartnerPet();
    let played = 0;
    p.partner.port.playWaiting = () => (played++, true);
    p.stage.showWaiting(1);
    expect([words(p), buttons(p), p.b.state.waitingBubble]).toEqual(['A gesture from Bo is waiting', ['Play next'], true]);
    p.stage.showWaiting(3);
    expect(words(p)).toBe('3 gestures from Bo are waiting');
    press(p, 'Play next');
    expect([played, p.speech.shown]).toEqual([1, false]);
    p.stage.showVisit(REF);
    expect([words(p), buttons(p)]).toEqual(['Bo’s pet would like to visit', ['Accept visit']]);
    press(p, 'Accept visit');
    expect(p.partner.accepted).toEqual([REF]);
  });
});

describe('gifts', () => {
  it('a gift whose fetching is cut short comes back later instead of being lost', () => {
    const p = createPartnerPet();
    atEase(p);
    p.stage.play('r_gift', 'cake');
    p.run(0.5);
    p.b.setAct('held');
    expect(p.b.life.scene).toBe('');
    expect(p.b.state.again).toEqual({ kind: 'gift', gift: 'cake', emoji: '🍰' });
    p.b.setAct('idle');
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'gift', 90);
    expect(p.b.state.offer?.['again']).toBe(true);
  });

  it('a gift fetched from off the desk is accepted by a poke: the ack goes out, the gift is counted and thanked for', () => {
    const p = createPartnerPet();
    atEase(p);
    p.stage.play('r_gift', 'chocolate');
    runUntil(p, () => p.b.state.offer?.kind === 'gift', 60);
    expect(words(p)).toBe('Bo sent you 🍫! tap me');
    const gifts = p.b.mem.day().gifts ?? 0;
    p.tap('belly');
    expect(p.b.state.offer).toBeNull();
    expect(p.partner.sent).toEqual([{ k: 'ack', ref: 'gift', what: 'accepted', about: 'rem' }]);
    expect(p.b.mem.rec.gifts['chocolate']?.n).toBe(1);
    expect(p.b.mem.day().gifts).toBe(gifts + 1);
    expect(words(p)).toBe('yum! 🍫 thank you Bo');
  });

  it('a flower is worn until midnight', () => {
    const p = createPartnerPet({ at: new Date(2024, 2, 4, 22, 0).getTime() });
    atEase(p);
    p.offers.offer('gift', { gift: 'flower', emoji: '🌸' });
    p.tap('belly');
    expect(p.b.state.flowerT).toBeCloseTo(2 * 3600, -1);
    expect(words(p)).toBe('a flower for my ear ♥');
  });
});

describe('apologies', () => {
  it('a "sorry" for the current anger stays through pokes and time until petted, then forgives that anger', () => {
    const p = createPartnerPet();
    p.partner.anger = REF;
    atEase(p);
    p.stage.play('r_sorry', REF);
    runUntil(p, () => p.b.state.offer?.kind === 'sorry', 60);
    expect(p.b.state.offer?.['ref']).toBe(REF);
    p.tap('belly');
    p.run(600, 0.2);
    expect(p.b.state.offer?.kind).toBe('sorry');
    expect(p.b.state.mood).toBe('sad');
    pet(p);
    expect(p.b.state.offer).toBeNull();
    expect(p.partner.forgiven).toEqual([REF]);
    expect(p.b.state.flowerT).toBeGreaterThan(0);
  });

  it('✕ puts a "sorry" off for the quiet minutes, it comes back once, and a second ✕ drops it', () => {
    const p = createPartnerPet();
    atEase(p);
    p.offers.offer('sorry', {});
    p.offers.nope();
    expect(p.b.state.offer).toBeNull();
    p.run(p.cfg.care.quietMin * 60 - 5, 0.2);
    expect(p.b.state.offer).toBeNull();
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'sorry', 120);
    expect(p.b.state.offer?.['again']).toBe(true);
    p.offers.nope();
    expect(p.b.state.again).toBeNull();
    p.run(p.cfg.care.quietMin * 60 + 60, 0.5);
    expect(p.b.state.offer).toBeNull();
  });

  it('a "sorry" for an anger no longer on carries no reference; love you over the current anger offers making up', () => {
    const p = createPartnerPet();
    atEase(p);
    p.stage.play('r_sorry', REF);
    runUntil(p, () => p.b.state.offer?.kind === 'sorry', 60);
    expect(p.b.state.offer?.['ref']).toBeUndefined();
    p.offers.clear();
    p.partner.anger = REF;
    p.stage.play('r_love', REF);
    p.run(0.1);
    expect([p.b.state.offer?.kind, p.b.state.offer?.['ref']]).toEqual(['reconcile', REF]);
    // The partner cleared the mood: the grump ends and the named making-up goes with it.
    p.stage.endGrump();
    expect(p.b.state.offer).toBeNull();
  });
});

describe('messages and sealed whispers', () => {
  const AT = new Date(2024, 2, 4, 10, 0).getTime();

  it('a message waits as "A message for you" with its age, and opening it shows the words, counts and marks it read', () => {
    const p = createPartnerPet({ at: AT + 5 * 60_000 });
    p.partner.inbox.push({ t: 'see you at {owner}’s at 7', id: 'n1', at: AT });
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'note');
    expect([words(p), p.view.content?.head, buttons(p)]).toEqual(['A message for you', 'from Bo · 5 min ago', ['Open message']]);
    p.tap('belly');
    expect(words(p)).toBe('see you at {owner}’s at 7');
    expect(buttons(p)).toEqual(['Reply']);
    expect(p.partner.jar).toEqual(['note/together/n1']);
    expect(p.partner.read.map((n) => n.id)).toEqual(['n1']);
    press(p, 'Reply');
    p.view.send!('me too');
    expect(p.partner.notes).toEqual([{ text: 'me too', reply: true }]);
  });

  it('a message left 240 s is put aside and not offered again, though it stays in the inbox', () => {
    const p = createPartnerPet({ at: AT });
    p.partner.inbox.push({ t: 'hello', id: 'n1', at: AT });
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'note');
    p.run(239, 0.2);
    expect(p.b.state.offer?.kind).toBe('note');
    p.run(2, 0.2);
    expect(p.b.state.offer).toBeNull();
    expect(p.partner.aside.map((n) => n.id)).toEqual(['n1']);
    p.run(30, 0.2);
    expect(p.b.state.offer).toBeNull();
    expect(p.partner.inbox).toHaveLength(1);
    expect(p.partner.port.waiting().messages).toBe(0);
  });

  it('a sealed whisper shows only its envelope, is not opened by a poke, and opens by its button', () => {
    const p = createPartnerPet({ at: AT });
    p.partner.inbox.push({ t: 'a secret', tone: 'playful', id: 'w1', at: AT });
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'note');
    expect([words(p), buttons(p), p.b.state.mood]).toEqual(['A sealed whisper', ['Open whisper'], 'curious']);
    expect(p.chirps).not.toContain('note');
    p.tap('belly');
    expect(p.b.state.offer?.kind).toBe('note');
    expect(p.partner.read).toEqual([]);
    press(p, 'Open whisper');
    expect(words(p)).toBe('a secret');
    expect(p.partner.read.map((n) => n.id)).toEqual(['w1']);
  });

  it('✕ puts a message aside; ✓ marks it read without opening it', () => {
    const p = createPartnerPet({ at: AT });
    p.partner.inbox.push({ t: 'one', id: 'n1', at: AT }, { t: 'two', id: 'n2', at: AT + 1 });
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'note');
    p.offers.nope();
    expect(p.partner.aside.map((n) => n.id)).toEqual(['n1']);
    runUntil(p, () => p.b.state.offer?.['id'] === 'n2');
    p.offers.markRead();
    expect([p.b.state.offer, p.partner.read.map((n) => n.id), p.partner.jar]).toEqual([null, ['n2'], []]);
  });

  it('a keepsake with a drawing plays as a sky note when it can, else shows its words with "Our jar"', () => {
    const p = createPartnerPet({ at: AT, skyPlays: true });
    p.offers.offer('note', { text: 'us', live: true, at: AT, tone: 'tender', trace: 'AAAA', id: 'k1' });
    press(p, 'Open sky note');
    expect([p.sky, p.speech.shown]).toEqual([['AAAA'], false]);
    const q = createPartnerPet({ at: AT });
    q.offers.offer('note', { text: 'us', live: true, at: AT, tone: 'tender', keepsake: { day: '2024-03-04', mark: 'x' }, id: 'k2' });
    press(q, 'Open memory');
    expect([words(q), buttons(q)]).toEqual(['us', ['Reply', 'Our jar']]);
    press(q, 'Our jar');
    expect(q.editor).toEqual(['our-jar']);
  });

  it('picked up from the menu, a message opens at once and a whisper stays sealed', () => {
    const p = createPartnerPet({ at: AT });
    expect(p.stage.offerNote!({ t: 'put aside earlier', id: 'n9', at: AT }, { open: true })).toBe(true);
    expect([words(p), p.b.state.offer]).toEqual(['put aside earlier', null]);
    p.stage.offerNote!({ t: 'shh', tone: 'soft', id: 'w9', at: AT }, { open: true });
    expect([words(p), p.b.state.offer?.['id']]).toEqual(['A sealed whisper', 'w9']);
    p.partner.paired = false;
    p.offers.clear();
    expect(p.stage.offerNote!({ t: 'x', id: 'n8', at: AT })).toBe(false);
  });

  it('pausing delivery puts a partner offer away to come back, and offers no message', () => {
    const p = createPartnerPet({ at: AT });
    p.offers.offer('gift', { gift: 'cake', emoji: '🍰' });
    p.partner.paused = true;
    p.desk.putAwayPartner();
    expect(p.b.state.offer).toBeNull();
    expect((p.b.state.again as { kind: string }).kind).toBe('gift');
    p.partner.inbox.push({ t: 'hi', id: 'n1', at: AT });
    atEase(p);
    p.run(10, 0.2);
    expect(p.b.state.offer).toBeNull();
  });
});

describe('ages of messages', () => {
  const cases: [number, string][] = [
    [0, 'just now'],
    [29_000, 'just now'],
    [31_000, '1 min ago'],
    [59 * 60_000, '59 min ago'],
    [90 * 60_000, '2 h ago'],
    [23 * 3_600_000, '23 h ago'],
    [24 * 3_600_000, 'a while ago'],
  ];
  it.each(cases)('%i ms ago is "%s"', (ago, text) => expect(noteAge(1e12, 1e12 - ago)).toBe(text));
});

describe('reactions', () => {
  it.each([
    [{ kind: 'ack', what: 'done', text: 'water the plants' }, 'Bo did it ✓: water the plants'],
    [{ kind: 'ack', what: 'done', text: '' }, 'Bo did it ✓'],
    [{ kind: 'ack', what: 'forgiven', text: '' }, 'Bo forgave you ♥'],
    [{ kind: 'ack', what: 'accepted', text: '' }, 'Bo loved it ♥'],
    [{ kind: 'ack', what: 'off', text: '' }, 'Bo has reminders from you switched off'],
    [{ kind: 'moodSent', mood: 'angry', emoji: '😠' }, 'Mood queued'],
    [{ kind: 'moodSent', mood: 'happy', emoji: '😊' }, 'queued 😊 for Bo'],
    [{ kind: 'moodSent', mood: 'clear', emoji: '' }, 'okay ♥'],
    [{ kind: 'say', text: 'Visit request sent', seconds: 2.5 }, 'Visit request sent'],
  ] as const)('%o says "%s"', (r, text) => {
    const p = createPartnerPet();
    atEase(p);
    p.stage.react(r);
    expect(words(p)).toBe(text);
  });

  it('the partner’s mood shows on the chest as its badge, and goes with null', () => {
    const p = createPartnerPet();
    const shown: (string | null | undefined)[] = [];
    p.b.ctx.pet = () => ({ chest: (kind) => void shown.push(kind) });
    p.stage.showChest({ m: 'sad', t: '', ref: null, at: 0 });
    p.stage.showChest(null);
    expect(shown).toEqual(['sad', null]);
  });

  it('a grump from the partner is hushed when the anger ends', () => {
    const p = createPartnerPet();
    atEase(p);
    p.stage.play('chest', 'angry');
    runUntil(p, () => p.b.state.grumpBubble);
    expect(words(p)).toBe('A little grump from Bo');
    p.b.state.mood = 'furious';
    p.stage.endGrump();
    expect([p.speech.shown, p.b.state.mood]).toEqual([false, 'neutral']);
  });
});

describe('missing the partner', () => {
  const H = 3_600_000;
  it.each([
    [true, 2 * H, 0],
    [true, 6 * H, 0.35],
    [true, 48 * H, 0.98],
    [false, 6 * H, 0],
  ])('paired %s, %i ms of silence: weight %f', (paired, silent, w) => {
    const c = { paired: () => paired, lastWord: () => 0, state: { still: 0 } as never };
    expect(missWeight(c, silent)).toBeCloseTo(w, 5);
  });
});

describe('a partner’s reminder during a call', () => {
  it('comes due in a call and comes up with its bubble', () => {
    const p = createPartnerPet();
    const now = p.clock.now();
    saveReminders([{ id: 'r1', text: 'stretch', at: now - 1000, from: 'partner', every: '', reask: 10, tries: 0, ch: 1, asked: 0, done: false }], p.store);
    p.b.state.call = true;
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'rem');
    expect(p.b.state.offer?.['partner']).toBe(true);
    expect(words(p)).toContain('from Bo: stretch');
  });

  it('stays on show when a call starts while it is up', () => {
    const p = createPartnerPet();
    saveReminders([{ id: 'r1', text: 'stretch', at: p.clock.now() - 1000, from: 'partner', every: '', reask: 10, tries: 0, ch: 1, asked: 0, done: false }], p.store);
    atEase(p);
    runUntil(p, () => p.b.state.offer?.kind === 'rem');
    p.cfg.senses.calls = true;
    p.P.sense.mic = true;
    callsStage(p.b, { ...defaultSeams(p.b), putAway: () => p.offers.putAway() });
    expect([p.b.state.call, p.b.state.offer?.kind, p.speech.shown]).toEqual([true, 'rem', true]);
  });
});
