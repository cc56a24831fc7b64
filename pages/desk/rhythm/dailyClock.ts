// DOM-free. The pet's day: the introduction, the first hello of the day,
// special days, the bedtime wind-down, late nights, the hourly chime, task
// nudges, check-ins and gift letters. One check decides it all; the step
// runs it every 4 s while the owner is about. The daily fields live in the
// stored state record, so each greeting comes once a day across restarts.
import { todayKey, type PetConfig, type PetStateRecord } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import type { Offers } from '../interaction/offers';
import { after, nightKey } from '../pet/state';
import type { Speech } from '../speech/speech';
import { inWindDownWindow, takeLetter } from './dayClock';
import { greetings } from './greetings';
import { installRhythmOffers } from './offers';

const MIN_MS = 60_000;
const HOUR_MS = 3_600_000;

/** What the daily clock needs besides the behaviour. */
export interface RhythmDeps {
  cfg: () => PetConfig;
  offers: Offers;
  speech: Speech;
  saveState: () => void;
  /** Offers the first open task; false when there is none (the desk's task lists). */
  offerFirstTask: () => boolean;
}

/**
 * Seams other features fill once they exist; until then their part of the
 * day stays out.
 */
export interface RhythmSeams {
  /** The desk layout moved the pet out of the way at this time (ms), or 0. */
  movedAsideAt: () => number;
}

export interface Rhythm {
  /** One daily-clock check (the step's "dailyClock" stage calls it). */
  check(): void;
  /** "Night" from the menu, the editor or the wind-down question; true when the partner was told. */
  goodNight(): boolean;
  readonly seams: RhythmSeams;
}

export function installRhythm(b: Behaviour, d: RhythmDeps): Rhythm {
  const { state: S, ctx, ui, placement: P, life } = b;
  // The stored record's daily fields; loadState has checked their types.
  const st = b.stored as unknown as PetStateRecord;
  const now = () => b.clock.now();
  const today = () => todayKey(now());
  const interval = () => d.cfg().care.noteEveryMin * MIN_MS;
  const seams: RhythmSeams = { movedAsideAt: () => 0 };

  const mode = () => ctx.mode();
  const offerOn = () => S.offer !== null;
  const { introduce, firstHello } = greetings(b, d, st);

  const goodNight = () => {
    if (S.act === 'sleep') b.setAct('idle');
    st.nightOff = nightKey(new Date(now()));
    d.saveState();
    // Tonight's wind-down is over from this moment, not from the next check.
    S.windDown = false;
    // Paired, the partner hears of it; either way the pet plays its good night, which also ends a running wind-down.
    const told = b.partner.night();
    // The partner side plays it as it sends; a side that could not, leaves it to the pet.
    if (life.scene !== 'goodnight') life.start('goodnight');
    return told;
  };

  const windDownStep = (): boolean => {
    if (!S.windDown || mode() === 'focus' || S.focus !== null) return false;
    if (S.windAt !== 0 && now() - S.windAt < 30 * MIN_MS) return false;
    S.windAt = now();
    life.stop();
    life.start('winddown');
    if (ctx.paired()) {
      after(S, 6, () => {
        if (!S.windDown) return;
        ctx.ask('say good night to {giver}?', [['🌙 good night', () => goodNight()]], 10);
      });
    }
    return true;
  };

  const nextLetter = () => {
    const cfg = d.cfg();
    const next = takeLetter(st.queue, cfg.notes.length, b.random);
    if (!next) return;
    st.queue = next.queue;
    d.saveState();
    d.offers.offer('note', { text: cfg.notes[next.index] ?? '', letter: true });
  };

  const check = () => {
    const cfg = d.cfg();
    if (S.call || S.dnd || S.tucked || ui.small || ui.stripOpen) return;
    if (!st.intro) {
      introduce();
      return;
    }
    const date = new Date(now());
    const clockOn = cfg.senses.clock;
    S.windDown = clockOn && cfg.personality.windDown && inWindDownWindow(date, cfg.personality.bedtime) && st.nightOff !== nightKey(date);
    const inFocus = mode() === 'focus';
    if (
      offerOn() ||
      S.act !== 'idle' ||
      S.quirk !== null ||
      ui.bubble ||
      life.scene === 'sulk' ||
      ctx.away() ||
      ui.menuOpen ||
      P.held ||
      (inFocus && life.busy && life.scene !== 'work')
    ) {
      return;
    }
    const h = date.getHours();
    const m = date.getMinutes();
    if (clockOn && st.hello !== today() && h >= 5 && !inFocus) {
      firstHello(date);
      return;
    }
    if (windDownStep()) return;
    if (clockOn && !cfg.personality.windDown && h < 4 && st.late !== today() && (h > 0 || m >= 30)) {
      life.stop();
      st.late = today();
      d.saveState();
      ctx.fire('lateNight', true);
      return;
    }
    if (clockOn && m === 0 && S.chime !== h && !life.busy && mode() === '') {
      S.chime = h;
      ctx.show('clock', 5);
      ctx.quirk('nod');
      return;
    }
    if (mode() !== '') return;
    if (!ctx.serious() && (!life.busy || life.scene === 'work')) {
      const milestone = b.partner.takeMilestone();
      if (milestone !== null) {
        life.start('jar', milestone);
        return;
      }
    }
    const asideAt = seams.movedAsideAt();
    if ((asideAt > 0 && now() - asideAt < 2 * MIN_MS) || ctx.busy()) return;
    if (now() - S.taskAt > 2 * HOUR_MS && S.wasStill > 90 && S.sinceMove < 30) {
      S.taskAt = now();
      if (d.offerFirstTask()) return;
    }
    if (cfg.care.checkin && st.checkin !== today() && h >= 11 && h <= 20 && S.sinceMove < 20 && b.random() < 0.02) {
      d.offers.offer('checkin');
      return;
    }
    if (cfg.care.giftLetters && cfg.notes.length > 0 && now() - st.noteAt > interval()) {
      st.noteAt = now() - interval() + 20 * MIN_MS;
      nextLetter();
    }
  };

  installRhythmOffers(b, d, st, interval);
  b.hooks.dailyClock = () => check();
  return { check, goodNight, seams };
}
