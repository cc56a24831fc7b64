// The focus timer: focus phases with a break after each, a long break after
// every fourth. The session is kept in storage so a reload picks it up; the
// pet page alone writes it.
import { loadJson, loadText, removeKey, saveJson, settingRange, STORAGE_KEYS, storedFocus, type StorageLike } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import { after, setMood, type FocusSession } from '../pet/state';
import type { SenseSeams } from './seams';

export const FOCUS_BREAK_TEXT = 'Break time! Stretch with me?';
export const FOCUS_LONG_BREAK_TEXT = 'Long break! You earned it.';
export const FOCUS_BACK_TEXT = 'Back to it together?';

const MINUTE = 60_000;

/** The shortest and longest phase the settings can give (ms). */
function phaseBounds(phase: FocusSession['phase']): readonly [number, number] {
  if (phase === 'focus') {
    const [lo, hi] = settingRange('focusMin');
    return [lo * MINUTE, hi * MINUTE];
  }
  const [lo, hi] = settingRange('breakMin');
  return [lo * MINUTE, Math.max(hi, settingRange('longBreakMin')[1]) * MINUTE];
}

/**
 * The stored session as the page may keep it at start. One that ended more
 * than an hour ago is dropped, and so is one this page could not have
 * written: an unknown phase, a length no setting gives, or an end further
 * off than its length. A broken count only decides the long break, so it
 * starts again from 0. A phase that is over is left as it is; the first
 * frame moves it on to what follows.
 */
export function restoreFocus(value: unknown, now: number): FocusSession | null {
  const f = storedFocus(value, now);
  if (!f || (f.phase !== 'focus' && f.phase !== 'break')) return null;
  const [shortest, longest] = phaseBounds(f.phase);
  const len = f['len'];
  if (typeof len !== 'number' || !(len >= shortest && len <= longest)) return null;
  if (f.until - now > len) return null;
  const n = f['n'];
  return { phase: f.phase, until: f.until, len, n: typeof n === 'number' && Number.isSafeInteger(n) && n >= 0 ? n : 0 };
}

/** The session a reload picks up from storage; a stored one it cannot keep is removed. */
export function loadFocus(store: StorageLike | null, now: number): FocusSession | null {
  const f = restoreFocus(loadJson(STORAGE_KEYS.focus, null, store), now);
  if (!f && loadText(STORAGE_KEYS.focus, store) !== null) removeKey(STORAGE_KEYS.focus, store);
  return f;
}

/** Milliseconds left in the phase, never negative. */
export function focusLeft(f: FocusSession, now: number): number {
  return Math.max(0, f.until - now);
}

/** Whole minutes left, rounded up, at least 1. */
export function focusMinutes(f: FocusSession, now: number): number {
  return Math.max(1, Math.ceil(focusLeft(f, now) / MINUTE));
}

/** The pill's text: a tomato or a cup, then minutes and two-digit seconds left (rounded up). */
export function focusPillText(f: FocusSession, now: number): string {
  const s = Math.ceil(focusLeft(f, now) / 1000);
  return `${f.phase === 'focus' ? '🍅' : '☕'} ${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** How much of the phase is done, percent with one decimal, for the pill's bar. */
export function focusDone(f: FocusSession, now: number): string {
  const done = Math.min(100, 100 - (focusLeft(f, now) / f.len) * 100);
  return `${Math.max(0, done).toFixed(1)}%`;
}

/** The menu's focus item. */
export function focusMenuLabel(f: FocusSession | null, focusMin: number, now: number): string {
  if (!f) return `Focus for ${focusMin} min, then a break`;
  const n = focusMinutes(f, now);
  return f.phase === 'focus' ? `${n} min left` : `break, ${n} min`;
}

export interface FocusTimer {
  start(): void;
  stop(): void;
  /** The focus stage of the frame step: moves on a phase that has ended. */
  tick(): void;
  /** The hover stage: the minutes left on the face while the cursor is over the pet. */
  hover(dt: number): void;
}

export function createFocusTimer(b: Behaviour, seams: SenseSeams, store: StorageLike | null): FocusTimer {
  const S = b.state;
  const ctx = b.ctx;
  let hoverIn = 0;

  const save = (f: FocusSession | null): void => saveJson(STORAGE_KEYS.focus, f, store);

  // Whether the pet may speak about this session now.
  const maySpeak = (f: FocusSession): boolean =>
    S.focus === f &&
    !S.dnd &&
    !S.call &&
    !S.tucked &&
    !b.ui.small &&
    !ctx.away() &&
    S.offer === null &&
    !b.ui.menuOpen &&
    S.act === 'idle' &&
    !b.ui.bubble &&
    !(b.clock.now() < S.quietUntil);

  const calmDesk = (): boolean => seams.partnerBusy() || ctx.visitor() !== null;

  return {
    start() {
      const len = b.cfg().care.focusMin * MINUTE;
      const f: FocusSession = { phase: 'focus', until: b.clock.now() + len, len, n: 0 };
      S.focus = f;
      save(f);
      if (!calmDesk()) {
        seams.putAway();
        b.life.stop();
      }
      if (S.act === 'sleep') b.setAct('idle');
      S.walk = 0;
      seams.home();
      setMood(S, 'focus', 2);
      ctx.quirk('nod');
      seams.wake();
    },
    stop() {
      S.focus = null;
      save(null);
      b.life.stop();
      setMood(S, 'happy', 2);
      ctx.quirk('stretch');
      seams.wake();
    },
    tick() {
      const f = S.focus;
      const now = b.clock.now();
      if (!f || now < f.until) return;
      const care = b.cfg().care;
      let next: FocusSession;
      if (f.phase === 'focus') {
        const n = f.n + 1;
        const long = n % 4 === 0;
        const len = (long ? care.longBreakMin : care.breakMin) * MINUTE;
        next = { phase: 'break', until: now + len, len, n };
        S.focus = next;
        b.mem.bump('focus');
        b.partner.jarCount('focus', { source: 'personal' });
        if (b.life.scene === 'work') b.life.stop();
        after(S, 0.6, () => {
          if (!maySpeak(next)) return;
          setMood(S, 'joy', 3);
          ctx.quirk('cheer');
          ctx.sfx('hello');
          ctx.say(long ? FOCUS_LONG_BREAK_TEXT : FOCUS_BREAK_TEXT, 3.6, { force: true });
          after(S, 3.8, () => {
            if (maySpeak(next)) ctx.quirk('stretch');
          });
        });
      } else {
        const len = care.focusMin * MINUTE;
        next = { phase: 'focus', until: now + len, len, n: f.n };
        S.focus = next;
        if (maySpeak(next)) {
          ctx.say(FOCUS_BACK_TEXT, 3, { force: true });
          ctx.quirk('nod');
        }
      }
      save(next);
      seams.wake();
    },
    hover(dt) {
      const f = S.focus;
      hoverIn -= dt;
      if (!f || f.phase !== 'focus' || b.ui.small || !b.placement.over) {
        hoverIn = 0;
        return;
      }
      if (hoverIn > 0) return;
      hoverIn = 1;
      ctx.show('text', 1.2, `${focusMinutes(f, b.clock.now())} min`);
    },
  };
}
