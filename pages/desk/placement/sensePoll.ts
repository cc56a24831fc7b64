// DOM-free. The host's `sense` poll: one question at a time, asked by the
// frames once the interval the step chose has passed, and by a timer only when
// no frame comes (a parked window or a hidden page runs none). Answers are
// checked field by field and handed to the placement; an answer to a question
// asked before the switches changed is dropped.
import type { DeskTimers } from '../timers';
import { EMPTY_SENSE, type PlacementState, type SenseReading, type SenseSwitches, type SenseWindow } from './petPlacement';

/** A parked window only keeps an eye on the full-screen program. */
const PARKED_SENSE_MS = 1000;
/**
 * The frames ask for the senses when due, on their own wake; a timer asks
 * only when no frame came this long after (a parked window or a hidden page
 * runs no frames). Frames are never more than 200 ms apart while they run.
 */
const SENSE_TIMER_SLACK_MS = 250;

export interface SensePollOptions {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  timers: DeskTimers;
  senses: SenseSwitches;
  /** The step's interval and whether the window is parked. */
  state: Pick<PlacementState, 'senseMs' | 'hidden'>;
  /** The window the pet stands on, to ask after; null when it stands on none. */
  perch(): number | null;
  /** A current answer, with the perch the question asked after. */
  answer(reading: SenseReading, perch: number | null): void;
}

/** A host answer as a reading: anything malformed reads as nothing there. */
export function readingOf(value: unknown): SenseReading {
  if (!value || typeof value !== 'object') return { ...EMPTY_SENSE };
  const v = value as Partial<Record<keyof SenseReading, unknown>>;
  const num = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);
  const win = (w: unknown): SenseWindow | null => {
    if (!w || typeof w !== 'object') return null;
    const r = w as Partial<Record<keyof SenseWindow, unknown>>;
    if (!num(r.id) || !num(r.l) || !num(r.t) || !num(r.r) || !num(r.b)) return null;
    const out: SenseWindow = { id: r.id, l: r.l, t: r.t, r: r.r, b: r.b, max: r.max === true, petActive: r.petActive === true };
    const c = r.caret;
    if (Array.isArray(c) && c.length === 2 && num(c[0]) && num(c[1])) out.caret = [c[0], c[1]];
    return out;
  };
  return {
    audio: typeof v.audio === 'number' && Number.isFinite(v.audio) ? v.audio : 0,
    full: v.full === true,
    fg: win(v.fg),
    perch: win(v.perch),
    mic: v.mic === true,
  };
}

/** The foreground window changed, or its caret moved. */
export function foregroundMoved(a: SenseWindow | null, b: SenseWindow | null): boolean {
  if ((a?.id ?? null) !== (b?.id ?? null)) return true;
  const ca = a?.caret;
  const cb = b?.caret;
  return (ca === undefined) !== (cb === undefined) || (ca !== undefined && cb !== undefined && (ca[0] !== cb[0] || ca[1] !== cb[1]));
}

export class SensePoller {
  private readonly options: SensePollOptions;
  private switches: SenseSwitches;
  private gen = 0;
  private timer: unknown = null;
  private inFlight = false;
  private running = false;
  /** Seconds of frames since the last answer, and the wait after it (ms). */
  private sinceAnswer = 0;
  private wait = Infinity;

  constructor(options: SensePollOptions) {
    this.options = options;
    this.switches = { ...options.senses };
  }

  /** Asks now, and on until `stop`. */
  start(): void {
    this.running = true;
    this.ask();
  }

  stop(): void {
    this.running = false;
    if (this.timer !== null) this.options.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  /** A frame: asks when the wait since the last answer has passed. */
  tick(dt: number): void {
    this.sinceAnswer += dt;
    if (!this.inFlight && this.sinceAnswer * 1000 >= this.wait) this.ask();
  }

  /** New switches: a question already asked is answered for the old ones and dropped. */
  setSwitches(senses: SenseSwitches): void {
    this.switches = { music: senses.music, calls: senses.calls, windows: senses.windows, fullscreen: senses.fullscreen };
    this.gen++;
  }

  private ask(): void {
    if (!this.running || this.inFlight) return;
    const { timers, state } = this.options;
    if (this.timer !== null) timers.clearTimeout(this.timer);
    this.timer = null;
    this.inFlight = true;
    const gen = this.gen;
    const sw = this.switches;
    const any = sw.music || sw.calls || sw.windows || sw.fullscreen;
    const perch = sw.windows ? this.options.perch() : null;
    const ask: Promise<unknown> = any ? this.options.invoke('sense', { ...sw, perch }) : Promise.resolve(EMPTY_SENSE);
    ask
      .then((value) => {
        if (gen !== this.gen || !this.running) return;
        this.options.answer(readingOf(value), perch);
      })
      .catch(() => undefined)
      .finally(() => {
        this.inFlight = false;
        if (!this.running) return;
        const wait = state.hidden ? Math.max(PARKED_SENSE_MS, state.senseMs) : state.senseMs;
        this.sinceAnswer = 0;
        this.wait = wait;
        this.timer = timers.setTimeout(() => {
          this.timer = null;
          this.ask();
        }, state.hidden ? wait : wait + SENSE_TIMER_SLACK_MS);
      });
  }
}
