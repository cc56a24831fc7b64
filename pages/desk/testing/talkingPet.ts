// A whole test pet with its bubble, reaction dispatch, offers and touch
// installed over fakes, and a bubble view that records what it was shown.
// Used by the behaviour's tests and benchmarks only.
import type { ReactionCard } from '../../shared';
import type { BehaviourRig } from '../behaviour/types';
import type { SceneRig } from './sceneRig';
import { installDispatch } from '../behaviour/dispatch';
import { createOffers, type Offers } from '../interaction/offers';
import { petStep } from '../pet/step';
import { createSpeech, type BubbleContent, type BubbleView, type ReplyForm, type Speech } from '../speech/speech';
import { createTouch, type Touch, type TouchDeps, type TouchSample } from '../touch/touch';
import { createDeskPlan, type DeskPlan } from '../tasks/deskPlan';
import { noPartner, type PartnerPort } from '../../link';
import { installPlanOffers, type PlanOffers } from '../tasks/planOffers';
import { createTestPet, type TestPet, type TestPetOptions } from './behaviourFakes';

export class RecordingView implements BubbleView {
  content: BubbleContent | null = null;
  shows = 0;
  wobbles = 0;
  badge = 0;
  focused = false;
  show(c: BubbleContent): void {
    this.content = c;
    this.shows++;
  }
  hide(): void {
    this.content = null;
    this.send = null;
  }
  wobble(): void {
    this.wobbles++;
  }
  focusInside(): boolean {
    return this.focused;
  }
  unread(n: number): void {
    this.badge = n;
  }
  clearDrawing(): void {}
  /** The reply box's send, while it is open. */
  send: ((text: string) => void) | null = null;
  problem = '';
  /** The form the reply box was opened as. */
  form: ReplyForm | null = null;
  reply(send: (text: string) => void, _cancel?: () => void, form?: ReplyForm): void {
    this.send = send;
    this.form = form ?? null;
  }
  replyProblem(message: string): void {
    this.problem = message;
  }
  /** The form's button is disabled. */
  busy = false;
  replyBusy(busy: boolean): void {
    this.busy = busy;
  }
  retell(words: string): void {
    if (this.content) this.content = { ...this.content, words };
  }
}

export interface TalkingPet extends TestPet {
  view: RecordingView;
  speech: Speech;
  offers: Offers;
  touch: Touch;
  plan: DeskPlan;
  planOffers: PlanOffers;
  /** Messages the plan handed to the partner side, in order. */
  sent: Record<string, unknown>[];
  /** Memory-jar counts, as "kind/source". */
  jar: string[];
  /** Chirps asked for, in order. */
  chirps: string[];
  /** Emotes sent to the rig, in order. */
  emotes: string[];
  /** Runs frames of `dt` seconds for `seconds`, moving the clock. */
  run(seconds: number, dt?: number): void;
  /** Presses the pet on `part`, holds it `ms` without moving, and lets go. */
  tap(part: string, ms?: number, dt?: number): void;
}

export interface TalkingPetOptions extends TestPetOptions {
  cards?: ReactionCard[];
  chatty?: number;
  sulk?: boolean;
  /** The heartbeat, forgiving and the like for touch. */
  touch?: Partial<TouchDeps>;
  /** A rig that records props and holds (else one that ignores them). */
  rig?: SceneRig;
  /** The owner's pair role (none: not paired). */
  role?: 'a' | 'b';
}

export function createTalkingPet(o: TalkingPetOptions): TalkingPet {
  const emotes: string[] = [];
  const own = o.rig;
  const rig: BehaviourRig = {
    ...(own ? { show: own.show.bind(own), hold: own.hold.bind(own), prop: own.prop.bind(own), props: own.props } : { show() {}, hold() {} }),
    emit(s: string) {
      emotes.push(s);
      own?.emit(s);
    },
  };
  const sent: Record<string, unknown>[] = [];
  const jar: string[] = [];
  // Not paired, but the plan's messages and the jar's counts are recorded.
  const partner: PartnerPort = {
    ...noPartner(),
    role: () => o.role ?? null,
    send: (m) => (sent.push({ ...m }), true),
    jarCount: (kind, options) => void jar.push(`${kind}/${options?.source}`),
  };
  const base = createTestPet({
    ...o,
    deps: { partner, ...o.deps, pet: () => rig },
  });
  const { b, cfg } = base;
  if (o.cards) cfg.cards = o.cards;
  if (o.chatty !== undefined) cfg.personality.chatty = o.chatty;
  if (o.sulk !== undefined) cfg.personality.sulk = o.sulk;
  const view = new RecordingView();
  const speech = createSpeech(b, { view, names: () => cfg });
  installDispatch(b);
  const chirps: string[] = [];
  b.ctx.sfx = (name) => void chirps.push(name);
  let touch: Touch | null = null;
  const offers = createOffers(b, {
    speech,
    giver: () => cfg.giver,
    saveState() {},
    quietMin: () => cfg.care.quietMin,
    cross: (s) => touch!.cross(s),
    recheck() {},
  });
  touch = createTouch(b, {
    dragThreshold: () => 10,
    st: b.stored as never,
    saveState() {},
    openOffer: () => offers.open(),
    forgive: () => offers.forgive(),
    summon() {},
    ...o.touch,
  });
  b.hooks.offers = (_b, dt) => offers.tick(dt);
  const plan = createDeskPlan({ store: o.store, now: () => o.clock.now(), partner: b.partner });
  const planOffers = installPlanOffers(b, { plan, offers, speech, giver: () => cfg.giver, recheck() {} });
  const clock = o.clock;
  let time = clock.now() / 1000;
  const run = (seconds: number, dt = 1 / 60) => {
    // Exactly `seconds`: the last frame is shorter when dt does not divide it.
    let left = seconds;
    while (left > 1e-7) {
      const step = Math.min(dt, left);
      left -= step;
      clock.advance(step * 1000);
      time += step;
      petStep(b, step, time);
      base.runTimers();
    }
  };
  return {
    ...base,
    view,
    speech,
    offers,
    touch,
    plan,
    planOffers,
    sent,
    jar,
    chirps,
    emotes,
    run,
    tap(part, ms = 100, dt = 1 / 60) {
      const s: TouchSample = { part, x: 10, y: 0, time: clock.now() };
      touch!.press(s, { ...base.P.abs });
      run(ms / 1000, dt);
      touch!.release('up');
      run(dt, dt);
    },
  };
}
