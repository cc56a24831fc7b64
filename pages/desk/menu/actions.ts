// What the pet menu's items do: summon the pet for a game, a jar or the
// tasks, toggle quiet, do-not-disturb and the chirps, open the editor on a
// page, and the partner's items through the partner side.
import type { MenuInstallDeps } from './installMenu';
import type { MenuAction } from './model';

export function menuActions(
  d: MenuInstallDeps,
  summon: (seconds: number) => void,
  say: (text: string, seconds: number) => void,
  whisper: () => unknown,
): Record<MenuAction, () => void> {
  const { b, interaction: I, placement: P } = d;
  const { state: S, ui, partner } = b;
  const editor = (route: string | null) => P.openEditor(route);

  // The next message or whisper on the desk; where the pet cannot hold it up, the editor's Together page.
  const pickUp = (offerNext: () => boolean) => {
    if (!b.ctx.paired() || S.away !== null || P.hidden || S.dnd) return editor('together');
    summon(25);
    I.offers.putAway();
    if (!offerNext()) editor('together');
  };

  return {
    gifts() {},
    myDesk() {},
    addTask() {},
    remind() {},
    games() {},
    home: () => partner.callHome(),
    acceptVisit() {
      if (partner.acceptVisit()) summon(22);
      else say('Couldn’t start the visit. Try again when you’re both free.', 3);
    },
    visit: () => void partner.visit(),
    ourJar: () => editor('our-jar'),
    together: () => editor('together'),
    whisper: () => void whisper(),
    startFocus: () => d.senses.startFocus(),
    stopFocus: () => d.senses.stopFocus(),
    quiet: () => d.senses.toggleQuiet(),
    dnd: () => d.senses.toggleDnd(),
    corner() {
      d.goHome();
      S.walk = 0;
    },
    jar() {
      const sorry = S.offer?.kind === 'sorry' || S.offer?.kind === 'reconcile';
      if (S.away !== null || S.call || sorry) return;
      if (S.act === 'sleep') b.setAct('idle');
      if (S.act !== 'idle') return;
      summon(15);
      I.offers.putAway();
      S.walk = 0;
      S.quirk = null;
      // Today's counts: the jar scene with no argument.
      b.life.start('jar');
    },
    night: () => void d.goodNight(),
    mute() {
      b.stored['chirpsMuted'] = b.stored['chirpsMuted'] !== true;
      d.saveState();
    },
    tasks() {
      summon(25);
      const n = I.plan.openTasks().length;
      b.ctx.show('text', 3, `${n} left`);
      if (n > 0) {
        setTimeout(() => {
          if (S.offer || S.call || S.away !== null || S.tucked || ui.small || ui.menuOpen) return;
          I.planOffers.offerFirstTask();
          d.wake();
        }, 1200);
      }
    },
    customize: () => editor(null),
    playWaiting() {
      summon(15);
      if (S.waitingBubble) I.speech.hush();
      if (!partner.playWaiting()) say('Your gestures can wait until Nibbo is free', 3);
    },
    pickUpMessage: () => pickUp(() => partner.pickUpMessage()),
    pickUpWhisper: () => pickUp(() => partner.pickUpWhisper()),
  };
}
