// DOM-free. The pet's day: the introduction, the first hello of the day,
// special days, the bedtime wind-down, late nights, the hourly chime, task
// nudges, check-ins and gift letters. One check decides it all; the step
// runs it every 4 s while the owner is about. The daily fields live in the
// stored state record, so each greeting comes once a day across restarts.
import { todayKey, type PetConfig, type PetStateRecord } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import type { Offer, Offers } from '../interaction/offers';
import { after, nightKey, setMood } from '../pet/state';
import type { Speech } from '../speech/speech';
import { daysTogether, inWindDownWindow, introQueue, specialDaysOn, takeLetter } from './dayClock';

const MIN_MS = 60_000;
const HOUR_MS = 3_600_000;
/** Flower worn after a gift letter is opened (s). */
const LETTER_FLOWER_S = 900;
/** Night cap after a good night (s). */
const NIGHTCAP_S = 8 * 3600;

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
  /** The memory jar's milestone waiting to be celebrated today, if any; taking it marks it celebrated. */
  takeMilestone: (() => unknown) | null;
  /** Says good night to the partner and plays the "goodnight" scene; null until the partner handler exists. */
  partnerGoodNight: (() => void) | null;
}

export interface Rhythm {
  /** One daily-clock check (the step's "dailyClock" stage calls it). */
  check(): void;
  /** "Night" from the menu or the wind-down question. */
  goodNight(): void;
  readonly seams: RhythmSeams;
}

type Mood = 'happy' | 'loved' | 'tired' | 'stressed' | 'sad';
const CHECKIN_FACES: ReadonlyArray<readonly [string, Mood]> = [
  ['😄', 'happy'],
  ['🥰', 'loved'],
  ['😴', 'tired'],
  ['😣', 'stressed'],
  ['😢', 'sad'],
];

export function installRhythm(b: Behaviour, d: RhythmDeps): Rhythm {
  const { state: S, ctx, ui, placement: P, life } = b;
  // The stored record's daily fields; loadState has checked their types.
  const st = b.stored as unknown as PetStateRecord;
  const now = () => b.clock.now();
  const today = () => todayKey(now());
  const interval = () => d.cfg().care.noteEveryMin * MIN_MS;
  const seams: RhythmSeams = { movedAsideAt: () => 0, takeMilestone: null, partnerGoodNight: null };

  const mode = () => ctx.mode();
  const offerOn = () => S.offer !== null;

  // The two introduction lines wait for a quiet pet: nothing else going on.
  const quietForIntro = () =>
    S.act === 'idle' &&
    S.quirk === null &&
    S.walk === 0 &&
    !offerOn() &&
    S.inviting === null &&
    !life.busy &&
    !ctx.away() &&
    mode() === '' &&
    !ui.menuOpen &&
    !P.held &&
    !ui.bubble &&
    !(S.directT > 0);

  const introduce = () => {
    const cfg = d.cfg();
    st.intro = true;
    st.hello = today();
    st.noteAt = now() - interval() + 50_000;
    st.queue = introQueue(cfg.notes.length, b.random);
    d.saveState();
    after(S, 1.2, () => {
      if (!quietForIntro()) return;
      ctx.sfx('hello');
      ctx.quirk('wave');
      ctx.setMood('happy', 3);
      ctx.say('Hi {owner}! I’m {name} ♥', 4.5);
    });
    after(S, 7, () => {
      if (!quietForIntro()) return;
      const line = d.cfg().desk.shortcuts ? 'Hover to play, or hold me for a cuddle!' : 'Hold me for a cuddle, or right-click to play!';
      ctx.say(line, 5.5);
      ctx.quirk('tilt');
    });
  };

  const celebrate = (label: string) => {
    // The label is the owner's own words, shown as typed.
    if (label) ctx.say(label, 9, { literal: true });
    else ctx.say('happy day, {owner}!', 9);
    ctx.setMood('excited', 5);
    ctx.quirk('cheer');
    ctx.sfx('hello');
    const symbols = ['heart', 'flower', 'star'];
    for (let i = 0; i < 8; i++) after(S, 0.35 * i, () => ctx.emit(symbols[i % 3]!));
    after(S, 1.7, () => ctx.quirk('dance'));
  };

  const firstHello = (date: Date) => {
    life.stop();
    st.hello = today();
    d.saveState();
    ctx.sfx('hello');
    const h = date.getHours();
    ctx.fire(h < 12 ? 'morning' : h < 17 ? 'afternoon' : 'evening', true);
    const k = daysTogether(st.born, now());
    const special = specialDaysOn(d.cfg().dates, date);
    if (special.length > 0) {
      after(S, 5, () => {
        if (!offerOn() && mode() === '' && !ctx.serious() && !ui.menuOpen && S.act === 'idle' && !ctx.away()) life.start('jar', 'all');
      });
      special.forEach((day, i) => {
        after(S, 11 + 10 * i, () => {
          if (mode() === '' && !ctx.serious() && !offerOn() && !ui.menuOpen) celebrate(day.label);
        });
      });
    } else if (k > 1) {
      after(S, 5, () => {
        if (!offerOn()) ctx.say('day ' + k + ' together ♥', 4, { literal: true });
      });
    }
  };

  const goodNight = () => {
    if (S.act === 'sleep') b.setAct('idle');
    st.nightOff = nightKey(new Date(now()));
    d.saveState();
    if (seams.partnerGoodNight) {
      seams.partnerGoodNight();
      return;
    }
    // Unpaired, or before the partner handler exists: the pet's own good night.
    S.capT = NIGHTCAP_S;
    ctx.setMood('sleepy', 4);
    ctx.emit('moon');
    ctx.say('good night ♥', 4);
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
    if (seams.takeMilestone && !ctx.serious() && (!life.busy || life.scene === 'work')) {
      const milestone = seams.takeMilestone();
      if (milestone !== null && milestone !== undefined) {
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

  // The check-in offer: five faces, each answered in the pet's own way.
  const checkedIn = () => {
    st.checkin = today();
    d.saveState();
  };
  const answer = (o: Offer, mood: Mood) => {
    if (S.offer !== o) return;
    checkedIn();
    d.offers.clear();
    if (mood === 'sad' || mood === 'stressed') {
      setMood(S, 'love', 4);
      ctx.quirk('selfhug');
      d.speech.say('I’m right here ♥', 3, { force: true });
    } else if (mood === 'tired') {
      setMood(S, 'sleepy', 2);
      ctx.quirk('yawn');
    } else {
      setMood(S, 'joy', 2.5);
      ctx.quirk('cheer');
    }
  };
  const kinds = d.offers.kinds;
  kinds['checkin'] = {
    show(o) {
      const buttons = CHECKIN_FACES.map(([face, mood]) => [face, () => answer(o, mood)] as const);
      d.speech.say('how are you today?', 90, { force: true, asking: true, buttons });
    },
    open: () => false,
    brushed: () => checkedIn(),
    timeout: {
      after: 90,
      run() {
        checkedIn();
        d.offers.clear();
      },
    },
  };

  // Gift letters: the note offer shows them; how it ends sets the next one's time.
  const note = kinds['note'] ?? {};
  const isLetter = (o: Offer) => o['letter'] === true;
  kinds['note'] = {
    ...note,
    open(o) {
      if (!isLetter(o)) return note.open?.(o);
      const text = typeof o['text'] === 'string' ? o['text'] : '';
      const from = d.cfg().giftFrom;
      st.noteAt = now();
      d.saveState();
      d.offers.clear();
      S.flowerT = Math.max(S.flowerT, LETTER_FLOWER_S);
      const words = from ? `${text}\n— ${from}` : text;
      if (words) d.speech.say(words, Math.max(6, 1.4 + 0.075 * words.length), { force: true, kind: 'note', literal: true, head: 'Gift letter' });
      return true;
    },
    putAway(o) {
      note.putAway?.(o);
      if (!isLetter(o)) return;
      st.noteAt = now() - interval() + 10 * MIN_MS;
      d.saveState();
    },
    brushed(o) {
      note.brushed?.(o);
      if (!isLetter(o)) return;
      st.noteAt = now() - interval() + 30 * MIN_MS;
      d.saveState();
    },
  };

  b.hooks.dailyClock = () => check();
  return { check, goodNight, seams };
}
