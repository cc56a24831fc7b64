// What the pet acts out for the partner: the scenes for what the owner sends
// (the pet waves it off toward the screen's edge), for what arrives (the pet
// fetches it, or shows it with a bubble to answer), the partner's mood, and
// missing the partner now and then. The partner side starts them; the good
// night is the daily rhythm's.
import { clamp, PARTNER_MOODS } from '../../shared';
import type { PetContext, SceneContext } from '../behaviour/types';
import type { SceneModule, SceneRun, SceneWait } from '../life/life';
import { love } from '../scenes/love';
import { zoomies } from '../scenes/zoomies';

/** A symbol flying off toward the nearer edge of the range. */
function flyOff(sc: SceneContext, symbol: string): void {
  const s = sc.side();
  sc.c.emit(symbol, { x: 0.4 * s, y: 2.3, vx: 3.2 * s, vy: 0.3, life: 1.5, size: 0.32 });
}

/** Where "toward the owner" is: a little of the way to the cursor. */
function towardOwner(sc: SceneContext): number {
  const P = sc.placement;
  return P.where().x + 0.6 * clamp(P.cursor.x, -400, 400);
}

function* hearts(sc: SceneContext, n: number, gap: number): SceneRun {
  for (let i = 0; i < n; i++) {
    if (i > 0) yield gap;
    sc.c.emit('heart');
  }
}

const QUEUED: Readonly<Record<string, string>> = { hug: 'Hug queued ♥', kiss: 'Kiss queued ♥' };

/** Sends a gesture from a bubble's button and says whether it went. */
function answer(c: PetContext, gesture: string, queued: string): void {
  c.say(c.gesture(gesture) ? queued : 'Couldn’t queue a reply', 2.3, { force: true, partner: true });
}

/** The partner's moment in a bubble with, when paired, one button to answer it with a gesture. */
export function replyBubble(c: PetContext, text: string, label: string, gesture: string): void {
  const buttons = c.paired() ? ([[label, () => answer(c, gesture, QUEUED[gesture] ?? 'Reply queued')]] as const) : [];
  c.say(text, 7, { waiting: true, partner: true, buttons });
}

/** The partner's moment as a question with gesture buttons: [label, gesture]. */
function askWith(c: PetContext, text: string, choices: ReadonlyArray<readonly [string, string]>, seconds: number): void {
  if (!c.paired()) {
    c.say(text, seconds, { partner: true });
    return;
  }
  c.ask(text, choices.map(([label, g]) => [label, () => answer(c, g, QUEUED[g] ?? 'Reply queued')] as const), seconds);
}

// —— What the owner sends ——

function* s_pat(sc: SceneContext): SceneRun {
  sc.c.setMood('happy', 2);
  yield sc.move('nod');
  flyOff(sc, 'heart');
  yield 0.6;
}

function* s_needhug(sc: SceneContext): SceneRun {
  sc.c.setMood('shy', 3);
  yield sc.move('selfhug');
}

function* s_kiss(sc: SceneContext): SceneRun {
  const { c } = sc;
  c.setMood('love', 3);
  yield sc.move('blowkiss');
  flyOff(sc, 'kiss');
  yield 0.6;
  flyOff(sc, 'heart');
  sc.chat(sc.pick(['sent! ♥', 'mwah!', 'flying to {giver}…']), 2);
  yield 1;
}

function* s_hug(sc: SceneContext): SceneRun {
  sc.c.setMood('love', 3);
  yield sc.move('hug');
  sc.chat('a big hug for {giver}', 2);
}

/** The gift carried off the screen's edge and back without it. */
function* s_gift(sc: SceneContext, gift?: unknown): SceneRun {
  const { c } = sc;
  const from = sc.placement.where().x;
  c.pet()?.hold?.(c.giftEmoji(String(gift)) ?? '🎁');
  c.setMood('happy', 6);
  sc.chat(sc.pick(['taking this to {giver}!', 'special delivery…']), 2.2);
  yield 0.8;
  yield sc.out(sc.side(), 120);
  c.pet()?.hold?.(null);
  yield 1.2;
  yield sc.back(from, 110);
  c.setMood('joy', 2);
  yield sc.move('cheer');
}

function* s_sorry(sc: SceneContext): SceneRun {
  sc.want.ears = 0.8;
  sc.c.setMood('sad', 4);
  yield sc.move('sigh');
  yield 1;
}

function* s_miss(sc: SceneContext): SceneRun {
  const { c, want } = sc;
  want.turn = 0.9 * sc.side();
  c.setMood('sad', 3);
  yield 1;
  yield sc.move('sigh');
  want.turn = 0;
}

// —— What arrives ——

function* r_pat(sc: SceneContext): SceneRun {
  const { c } = sc;
  c.setMood('curious', 0.6);
  yield 0.55;
  c.setMood('content', 2.4);
  c.sfx('pet');
  c.say('a pat from {giver}', 2.5, { partner: true });
  c.emit('heart');
  yield sc.move('nuzzle');
}

function* r_needhug(sc: SceneContext): SceneRun {
  sc.c.setMood('shy', 3.2);
  replyBubble(sc.c, '{giver} could use a hug', 'Send a hug', 'hug');
  yield sc.move('selfhug');
}

function* r_kiss(sc: SceneContext): SceneRun {
  const { c } = sc;
  const s = sc.random() < 0.5 ? -1 : 1;
  c.setMood('surprised', 2);
  c.emit('kiss', { x: 2.7 * s, y: 2.7, to: { x: 0.62 * s, y: 1.6, z: 0.9 }, life: 2.4 });
  yield 1.7;
  c.setMood('shy', 5);
  c.sfx('happy');
  c.pulse(3);
  replyBubble(c, 'A kiss from {giver}', 'Kiss back', 'kiss');
  yield sc.move('shy');
  yield* hearts(sc, 3, 0.4);
}

function* r_hug(sc: SceneContext): SceneRun {
  const { c } = sc;
  c.setMood('love', 5);
  c.pulse(4);
  c.sfx('pet');
  replyBubble(c, 'A hug from {giver}', 'Hug back', 'hug');
  yield sc.move('selfhug');
  yield* hearts(sc, 3, 0.5);
}

/** Off the screen's edge and back toward the owner holding what came. */
function* fetch(sc: SceneContext, held: string, back: number, pace: number, ears = 0): Generator<SceneWait, void, void> {
  const to = towardOwner(sc);
  yield sc.out(sc.side(), 150);
  sc.c.pet()?.hold?.(held);
  sc.want.ears = ears;
  yield back;
  yield sc.back(to, pace);
}

/**
 * Fetches what came and holds it up as an offer. Cut short (picked up, a
 * menu action), it is kept to be brought back later rather than lost.
 */
function* fetchAndOffer(sc: SceneContext, held: string, back: number, pace: number, ears: number, kind: string, data: () => Record<string, unknown>): SceneRun {
  let offered = false;
  try {
    yield* fetch(sc, held, back, pace, ears);
    offered = true;
    sc.c.offer(kind, data());
  } finally {
    if (!offered && sc.state.again === null) sc.state.again = { kind, ...data() };
  }
}

function* r_gift(sc: SceneContext, gift?: unknown): SceneRun {
  const id = typeof gift === 'string' ? gift : '';
  const emoji = sc.c.giftEmoji(id) ?? '🎁';
  yield* fetchAndOffer(sc, emoji, 0.6, 80, 0, 'gift', () => ({ gift: id, emoji }));
}

function* r_sorry(sc: SceneContext, ref?: unknown): SceneRun {
  yield* fetchAndOffer(sc, '🌸', 0.5, 50, 0.8, 'sorry', () => (sc.c.isCurrentAnger(ref) ? { ref } : {}));
}

function* r_love(sc: SceneContext, ref?: unknown): SceneRun {
  const { c } = sc;
  if (ref !== undefined && ref !== null && c.isCurrentAnger(ref)) {
    c.offer('reconcile', { ref });
    return;
  }
  c.say('{giver} loves you ♥', 4, { partner: true });
  // The partner's words stay up: the pet's own "for you ♥" would replace them.
  yield* love({ ...sc, need: sc.need, chat: () => {} });
  c.show('heart', 2.5);
  yield 2.5;
}

function* r_think(sc: SceneContext): SceneRun {
  sc.c.emit('heart');
  sc.c.pulse(60, 0.6);
  yield 1;
}

function* r_miss(sc: SceneContext): SceneRun {
  const { c } = sc;
  yield sc.move('chestlook');
  yield sc.move('sigh');
  if (!sc.near()) yield sc.walkTo(towardOwner(sc), 90);
  c.setMood('shy', 3);
  askWith(c, '{giver} misses you 🥺', [['♥ love you', 'loveyou'], ['🤗 hug', 'hug']], 7);
  yield 2;
}

/** Missing the partner, now and then on its own. */
function* miss(sc: SceneContext): SceneRun {
  yield sc.move('chestlook');
  if (sc.random() < 0.6) yield sc.move('sigh');
  if (sc.random() < 0.35) sc.chat(sc.pick(['{giver}…', 'I wonder what {giver} is doing', '♡']), 2.4);
}

// —— The partner's mood ——

function* chest(sc: SceneContext, mood?: unknown): SceneRun {
  const { c, want } = sc;
  yield sc.move('chestlook');
  switch (mood) {
    case 'angry':
      c.say('A little grump from {giver}', 4, { asking: true, grump: true });
      c.setMood('furious', 1.5);
      yield sc.move('furiousStomp');
      c.setMood('neutral', 0);
      yield sc.move('sigh');
      return;
    case 'sad':
      if (!sc.near()) yield sc.walkTo(towardOwner(sc), 90);
      c.pet()?.show?.('heart', true);
      want.hold = 1;
      c.setMood('sad', 3);
      askWith(c, '{giver} is feeling low… send a hug?', [['🤗 send a hug', 'hug']], 9);
      yield 4;
      return;
    case 'playful':
      yield* zoomies(sc);
      return;
    case 'tired':
      c.setMood('yawn', 2.4);
      c.say('{giver} is feeling tired', 3, { partner: true });
      yield sc.move('yawn');
      return;
    case 'stressed':
      c.setMood('worried', 2.8);
      askWith(c, '{giver} is stressed… a kiss might help?', [['💋 send a kiss', 'kiss']], 8);
      yield sc.move('selfhug');
      return;
    case 'missing':
      c.setMood('shy', 3);
      askWith(c, '{giver} misses you 🥺', [['♥ love you', 'loveyou']], 8);
      yield sc.move('shy');
      return;
    case 'busy':
      c.setMood('focus', 2);
      yield sc.move('nod');
      sc.chat('{giver} is busy. shh…', 2.2);
      return;
    case 'loved':
      c.setMood('love', 3);
      c.emit('heart');
      c.say('{giver} is feeling loved', 3, { partner: true });
      yield sc.move('selfhug');
      return;
    case 'happy':
      c.setMood('joy', 2.8);
      c.emit('star');
      c.say('A little cheer from {giver}', 3, { partner: true });
      yield sc.move('cheer');
      c.setMood('proud', 1.4);
      yield sc.move('nod');
      return;
  }
}

/** The partner's moods as the chest screen shows them: badge kind and colour. */
export function chestBadge(mood: string): { kind: string; colour: string } | null {
  const m = PARTNER_MOODS.find((x) => x.key === mood);
  return m ? { kind: m.key, colour: m.colour } : null;
}

/** How often the pet misses the partner: when paired and present, more the longer the partner has been silent (after 3 h). */
export function missWeight(c: Pick<PetContext, 'paired' | 'lastWord' | 'state'>, now: number): number {
  const last = c.lastWord();
  if (!c.paired() || last === null || c.state.still >= 60) return 0;
  const h = (now - last) / 3_600_000;
  return h > 3 ? Math.min(1.4, h / 12) * 0.7 : 0;
}

/** The partner's scenes, for the life scheduler, over the page's clock. */
export function partnerScenes(now: () => number): SceneModule<SceneContext, PetContext> {
  return {
    scenes: () => ({
      s_pat, s_needhug, s_kiss, s_hug, s_gift, s_sorry, s_love: love, s_miss,
      r_pat, r_needhug, r_kiss, r_hug, r_gift, r_sorry, r_love, r_think, r_miss,
      chest, miss,
    }),
    weigh(c, weights) {
      weights['miss'] = missWeight(c, now());
    },
  };
}
