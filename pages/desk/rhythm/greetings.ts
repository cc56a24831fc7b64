// DOM-free. The pet's greetings: its introduction on the very first day, the first
// hello of each day, and the celebrations of the owner's special days.
import { todayKey, type PetStateRecord } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import { after } from '../pet/state';
import type { RhythmDeps } from './dailyClock';
import { daysTogether, introQueue, specialDaysOn } from './dayClock';

const MIN_MS = 60_000;

export function greetings(b: Behaviour, d: RhythmDeps, st: PetStateRecord): { introduce(): void; firstHello(date: Date): void } {
  const { state: S, ctx, ui, placement: P, life } = b;
  const now = () => b.clock.now();
  const today = () => todayKey(now());
  const interval = () => d.cfg().care.noteEveryMin * MIN_MS;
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
    ctx.say(label || 'happy day, {owner}!', 9);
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

  return { introduce, firstHello };
}
