import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, scriptedRandom, seededRandom } from '../../../tests/support';
import { noPartner, type PartnerPort } from '../../link';
import { guestWidth } from '../placement/footprint';
import { createTalkingPet } from '../testing/talkingPet';
import type { GuestBody } from './guestRig';
import { visitScenes } from './scenes';
import { createVisitor, guestPlace, noEvents, STAGE_EDGE, STAGE_EXIT, stepVisitor, type Visitor } from './visitor';
import { createVisits } from './visits';
import { defaultConfig } from '../../shared';

const CLIPS = { dance: 3.2, selfhug: 2.8 };
const START = new Date(2024, 2, 4, 10, 0).getTime();

/** Runs a bare visitor for `seconds` in 0.05 s frames; gives every activity it started, in order. */
function runVisitor(v: Visitor, seconds: number, clock: { t: number }, random = seededRandom(3)): { started: string[]; arrivedAt: number | null; goneAt: number | null; hearts: number } {
  const ev = noEvents();
  const out = { started: [] as string[], arrivedAt: null as number | null, goneAt: null as number | null, hearts: 0 };
  for (let t = 0; t < seconds; t += 0.05) {
    clock.t += 50;
    stepVisitor(v, 0.05, clock.t, guestPlace(1, 1), CLIPS, random, ev);
    if (ev.arrived) out.arrivedAt = v.time;
    if (ev.changed) out.started.push(v.doing);
    if (ev.bigHeart) out.hearts++;
    if (ev.gone) {
      out.goneAt = v.time;
      break;
    }
  }
  return out;
}

describe('the visitor on stage', () => {
  it('walks in from the stage edge on its side to its place beside the pet at 1.1 units a second', () => {
    for (const side of [-1, 1] as const) {
      const v = createVisitor({ side, name: 'Mochi', endAt: Infinity, preview: false });
      expect(v.x).toBe(side * STAGE_EDGE);
      const got = runVisitor(v, 4, { t: 0 });
      const place = guestPlace(1, 1);
      expect(place).toBeCloseTo(2.53, 5);
      expect(got.arrivedAt).toBeCloseTo((STAGE_EDGE - place) / 1.1, 1);
      expect(v.x).toBeCloseTo(side * place, 6);
      expect(v.mood).toBe('happy');
    }
  });

  it('hugs first, then picks among sitting, dancing, watching and hugging without repeating itself', () => {
    const v = createVisitor({ side: 1, name: 'Mochi', endAt: Infinity, preview: false });
    const got = runVisitor(v, 900, { t: 0 });
    expect(got.started[0]).toBe('hug');
    expect(got.started.length).toBeGreaterThan(15);
    for (let i = 1; i < got.started.length; i++) expect(got.started[i]).not.toBe(got.started[i - 1]);
    expect(new Set(got.started)).toEqual(new Set(['hug', 'sit', 'dance', 'watch']));
    // One big heart for every hug held to its tightest.
    expect(got.hearts).toBe(got.started.filter((d) => d === 'hug').length);
  });

  it('gives each activity its time: a dance two dance clips, a hug the self-hug and a second, the rest 18 to 42 s', () => {
    const v = createVisitor({ side: -1, name: 'Mochi', endAt: Infinity, preview: false });
    const ev = noEvents();
    const lengths: Record<string, number[]> = {};
    let doing = '';
    let since = 0;
    for (let t = 0; t < 1200; t += 0.05) {
      stepVisitor(v, 0.05, 0, guestPlace(1, 1), CLIPS, seededRandom(9), ev);
      since += 0.05;
      if (ev.changed) {
        if (doing) (lengths[doing] ??= []).push(since);
        doing = v.doing;
        since = 0;
      }
    }
    for (const d of lengths['dance'] ?? []) expect(d).toBeCloseTo(6.4, 1);
    for (const d of lengths['hug'] ?? []) expect(d).toBeCloseTo(3.8, 1);
    for (const d of [...(lengths['sit'] ?? []), ...(lengths['watch'] ?? [])]) {
      expect(d).toBeGreaterThanOrEqual(18 - 0.06);
      expect(d).toBeLessThanOrEqual(42 + 0.06);
    }
  });

  it('on a preview hugs, dances and sits, sooner after arriving, and then only sits', () => {
    const v = createVisitor({ side: 1, name: 'Mint', endAt: Infinity, preview: true });
    const ev = noEvents();
    const started: Array<[string, number]> = [];
    let arrived = 0;
    for (let t = 0; t < 120; t += 0.05) {
      stepVisitor(v, 0.05, 0, guestPlace(1, 1), CLIPS, seededRandom(2), ev);
      if (ev.arrived) arrived = v.time;
      if (ev.changed) started.push([v.doing, v.time]);
    }
    expect(started.map(([d]) => d)).toEqual(['hug', 'dance', 'sit', 'sit', 'sit']);
    expect(started[0]![1] - arrived).toBeCloseTo(2.4, 1);
  });

  it('leaves at its end time, walking off to 5.7 units before it is gone', () => {
    const clock = { t: 0 };
    const v = createVisitor({ side: 1, name: 'Mochi', endAt: 30_000, preview: false });
    const ev = noEvents();
    let leftAt = -1;
    let gone = false;
    for (let i = 0; i < 2000 && !gone; i++) {
      clock.t += 50;
      stepVisitor(v, 0.05, clock.t, guestPlace(1, 1), CLIPS, seededRandom(1), ev);
      if (v.leaving && leftAt < 0) leftAt = clock.t;
      gone = ev.gone;
      if (!gone) expect(v.x).toBeLessThanOrEqual(STAGE_EXIT + 1e-9);
    }
    expect(leftAt).toBe(30_000);
    expect(gone).toBe(true);
    expect(v.x).toBeCloseTo(STAGE_EXIT, 6);
    expect(v.gone).toBe(true);
  });

  it('faces where it walks, turns toward the pet when it sits and its back to the owner to watch the screen', () => {
    const v = createVisitor({ side: 1, name: 'Mochi', endAt: Infinity, preview: false });
    const ev = noEvents();
    const step = (s: number) => {
      for (let t = 0; t < s; t += 0.05) stepVisitor(v, 0.05, 0, guestPlace(1, 1), CLIPS, scriptedRandom(0.5), ev);
    };
    step(1);
    expect(v.facing).toBeCloseTo(-0.75, 2);
    v.steps = ['sit', 'watch'];
    step(12);
    expect(v.doing).toBe('sit');
    expect(v.facing).toBeCloseTo(-0.33, 2);
    expect(v.sit).toBeCloseTo(1, 2);
    v.next = 0;
    step(8);
    expect(v.doing).toBe('watch');
    expect(v.turn).toBeCloseTo(Math.PI, 2);
  });
});

/** A body that records what the stage asked of it. */
class FakeBody implements GuestBody {
  static made: FakeBody[] = [];
  xs: number[] = [];
  emitted: string[] = [];
  disposed = false;
  constructor(readonly look: unknown) {
    FakeBody.made.push(this);
  }
  pose(x: number): void {
    this.xs.push(x);
  }
  emit(symbol: string): void {
    this.emitted.push(symbol);
  }
  dispose(): void {
    this.disposed = true;
  }
}

function desk(o: { paired?: boolean; x?: number } = {}) {
  const clock = new FakeClock(START);
  let paired = o.paired ?? false;
  const partner: PartnerPort = { ...noPartner(), paired: () => paired };
  const t = createTalkingPet({
    clock,
    random: seededRandom(5),
    store: new MemoryStorage(),
    deps: { partner, modules: [visitScenes(() => createVisits(t.b))] },
  });
  if (o.x !== undefined) t.P.x = o.x;
  const visits = createVisits(t.b);
  const widths: number[] = [];
  const ghosts: boolean[] = [];
  const aways: string[] = [];
  visits.attach({
    body: (look) => new FakeBody(look),
    widen: (px) => void widths.push(px),
    ghost: (on) => void ghosts.push(on),
    away: (on, small) => void aways.push(on ? (small ? 'icon' : 'label') : 'hidden'),
  });
  // Keep the owner about, so the pet stays awake through a visit.
  const run = (seconds: number) => {
    for (let s = 0; s < seconds; s += 1) {
      t.P.pointNear(300 + 50 * Math.sin(s), -200);
      t.run(Math.min(1, seconds - s), 0.05);
    }
  };
  return { ...t, clock, visits, widths, ghosts, aways, run, pair: (on: boolean) => void (paired = on) };
}

describe('a visit on the desk', () => {
  it('brings a guest with the look sent, widens the window for it, and frees its body and the width once it walked off', () => {
    FakeBody.made = [];
    const d = desk();
    const sent = { name: 'Mochi', colors: { body: '#ffe0e0', accent: 'not a colour' }, look: { ears: 'bunny', head: 9 } };
    d.visits.guest.arrive(sent, 60_000);
    expect(d.b.life.start('host')).toBe(true);
    d.run(1);
    const body = FakeBody.made[0]!;
    // The look passes the same rules as the pet's own: unusable values fall back.
    expect(body.look).toMatchObject({ name: 'Mochi', colors: { body: '#ffe0e0', accent: defaultConfig().colors.accent }, look: { ears: 'bunny', head: 1.2 } });
    expect(d.widths).toEqual([guestWidth(d.cfg.size)]);
    expect(d.visits.guest.present()).toBe(true);
    expect(d.b.ctx.visitor()).toBe(d.visits.visitor);
    d.run(70);
    expect(d.visits.guest.present()).toBe(false);
    expect(body.disposed).toBe(true);
    expect(d.widths).toEqual([guestWidth(d.cfg.size), 0]);
    expect(d.b.hug).toBeNull();
  });

  it('hosts it: looks at it, greets it once it arrived, hugs with it, and waves it off', () => {
    const d = desk();
    d.visits.guest.arrive({ name: 'Mochi' }, 40_000, { side: -1 });
    d.b.life.start('host');
    d.run(1);
    const S = d.b.state;
    expect(S.look?.()).toEqual({ x: -0.52, y: 0.05 });
    expect(S.want.turn).toBeCloseTo(-0.5, 5);
    expect(d.view.content).toBeNull();
    d.run(3);
    expect(d.visits.visitor?.arrived).toBe(true);
    expect(d.chirps).toContain('hello');
    let hugged = false;
    for (let i = 0; i < 12; i++) {
      d.run(0.5);
      if (d.visits.visitor?.doing === 'hug' && (d.b.hug?.press ?? 0) > 0.5) {
        hugged = true;
        expect(d.b.hug?.side).toBe(-1);
        expect(d.b.pose.rec.join).toBe(d.b.hug);
        expect(S.mood).toBe('love');
      }
    }
    expect(hugged).toBe(true);
    d.run(50);
    expect(d.visits.visitor).toBeNull();
    d.run(3);
    expect(d.b.life.scene).not.toBe('host');
    expect(S.look).toBeNull();
  });

  it('ends a preview guest as soon as a quiet mode comes on, the owner pairs, or the host scene ends', () => {
    const cases: Array<[string, (d: ReturnType<typeof desk>) => void]> = [
      ['do not disturb', (d) => void (d.b.state.dnd = true)],
      ['pairing', (d) => d.pair(true)],
      ['the host scene ending', (d) => d.b.life.stop()],
      ['being picked up', (d) => void (d.P.held = true)],
    ];
    for (const [what, cause] of cases) {
      const d = desk();
      d.visits.guest.arrive(null, 20_000, { preview: true, side: 1 });
      d.b.life.start('host');
      d.run(1);
      expect(d.visits.visitor?.leaving, what).toBe(false);
      cause(d);
      d.run(0.2);
      expect(d.visits.visitor?.leaving, what).toBe(true);
    }
  });

  it('puts the visitor on the roomier side while the pet stays in its corner', () => {
    const d = desk({ x: 200 });
    d.visits.guest.arrive({ name: 'Mochi' }, 60_000, { side: -1 });
    d.run(4);
    expect(d.visits.visitor?.side).toBe(-1);
    d.b.state.stay = true;
    d.run(1);
    expect(d.visits.visitor?.side).toBe(1);
    d.run(5);
    expect(d.visits.visitor!.x).toBeGreaterThan(0);
  });
});

describe('a visit to the partner', () => {
  it('leaves: says goodbye, walks out, turns invisible with the away button up, and walks back unseen to where it left', () => {
    const d = desk({ x: 900 });
    d.b.state.leaveX = 900;
    expect(d.b.life.start('leave')).toBe(true);
    d.run(1);
    expect(d.view.content?.words).toBe('off to visit partner! 👋');
    expect(d.chirps).toContain('whee');
    for (let i = 0; i < 40 && d.b.state.away === null; i++) d.run(0.5);
    expect(d.b.state.away).not.toBeNull();
    expect(d.P.ghost).toBe(true);
    expect(d.ghosts).toEqual([true]);
    expect(d.aways).toEqual(['label']);
    d.run(3);
    expect(d.P.x).toBeCloseTo(900, 0);
    // Small, the away button keeps only its icon.
    d.b.ui.small = true;
    d.run(0.2);
    expect(d.aways).toEqual(['label', 'icon']);
  });

  it('comes home only while away; a short visit without a souvenir "ended early"', () => {
    const d = desk();
    d.visits.home('🐚');
    expect(d.b.life.scene).toBe('');
    d.visits.goneVisiting();
    d.run(5);
    d.visits.home(null);
    expect(d.b.state.away).toBeNull();
    expect(d.aways).toEqual(['label', 'hidden']);
    expect(d.b.life.scene).toBe('homecoming');
    let said = '';
    for (let i = 0; i < 30; i++) {
      d.run(0.5);
      if (d.view.content?.words === 'the visit ended early') said = d.view.content.words;
    }
    expect(said).toBe('the visit ended early');
    expect(d.P.ghost).toBe(false);
  });

  it('brings its souvenir home from a full visit and shows it', () => {
    const d = desk();
    d.visits.goneVisiting();
    d.run(25);
    d.visits.home('🍀');
    const words: string[] = [];
    for (let i = 0; i < 40 && d.b.life.scene === 'homecoming'; i++) {
      d.run(0.5);
      if (d.view.content) words.push(d.view.content.words);
    }
    expect(words).toContain('back from partner! look 🍀');
    expect(words).not.toContain('the visit ended early');
    expect(d.P.ghost).toBe(false);
  });
});
