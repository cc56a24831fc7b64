// The desk's side of the partner: the gates that say when a partner moment may
// play, and where its scenes, bubbles and the visiting pet are put on the desk.
import { fillPlaceholders } from '../../shared';
import type { PartnerReaction, PartnerStage } from '../../link';
import type { Behaviour } from '../behaviour/behaviour';
import { CALM_SCENES } from '../interaction/waiting';
import { setMood } from '../pet/state';
import { createGuestStage } from '../visits/guest';
import { createVisits } from '../visits/visits';
import { partnerDesk, type PartnerDesk } from './desk';
import { chestBadge } from './scenes';

/** Any partner moment may play: the pet is about, idle and free, and nothing of the owner's is on. */
export function canPlay(b: Behaviour, big: boolean, departing = false): boolean {
  const { state: S, placement: P, ui } = b;
  const desk = partnerDesk(b);
  return (
    desk !== null &&
    !b.partner.paused() &&
    !S.dnd &&
    !S.tucked &&
    (departing || !ui.small) &&
    !ui.stripOpen &&
    S.act === 'idle' &&
    S.offer === null &&
    S.away === null &&
    !P.ghost &&
    !P.hidden &&
    desk.visible() &&
    !ui.menuOpen &&
    !(S.doze > 0) &&
    !P.held &&
    (big || b.life.scene !== 'jar')
  );
}

/** A gesture may play: any moment may, the scene is a calm one or none, and the pet is not otherwise busy. */
export function canPlayGesture(b: Behaviour): boolean {
  const S = b.state;
  return canPlay(b, false) && CALM_SCENES.has(b.life.scene) && S.quirk === null && S.walk === 0 && S.directT <= 0 && !b.ui.bubble;
}

/** The acknowledgements and sends the pet reacts to at once. */
function react(b: Behaviour, desk: PartnerDesk, r: PartnerReaction): void {
  const { state: S, ctx } = b;
  const { speech } = desk;
  const partnerLine = (text: string, seconds: number) => speech.say(text, seconds, { partner: true });
  switch (r.kind) {
    case 'ack':
      if (r.what === 'done') {
        b.quirk('nod');
        setMood(S, 'happy', 2.5);
        ctx.emit('star');
        // The text is the owner's own words, shown as typed.
        const head = fillPlaceholders('{giver} did it ✓', desk.names());
        speech.say(r.text ? `${head}: ${r.text}` : head, 3.5, { partner: true, literal: true });
      } else if (r.what === 'forgiven') {
        ctx.hop();
        setMood(S, 'joy', 3);
        b.quirk('cheer');
        partnerLine('{giver} forgave you ♥', 3);
        ctx.emit('heart');
      } else if (r.what === 'accepted') {
        setMood(S, 'love', 2.5);
        ctx.emit('heart');
        partnerLine('{giver} loved it ♥', 2.5);
      } else {
        partnerLine('{giver} has reminders from you switched off', 3.5);
      }
      break;
    case 'thinking':
      ctx.emit('heart');
      setMood(S, 'happy', 1.5);
      break;
    case 'moodSent':
      b.quirk('nod');
      if (r.mood === 'angry') {
        speech.say('Mood queued', 2, { force: true, partner: true });
        break;
      }
      setMood(S, 'happy', 1.5);
      speech.chat(r.mood === 'clear' ? 'okay ♥' : `queued ${r.emoji} for {giver}`, 2);
      break;
    case 'noteSent':
      b.quirk('nod');
      break;
    case 'say':
      speech.say(r.text, r.seconds, { force: true, partner: true });
      break;
  }
  desk.wake();
}

export function createPartnerStage(b: Behaviour): PartnerStage {
  const S = b.state;
  const withDesk = (fn: (desk: PartnerDesk) => void): void => {
    const desk = partnerDesk(b);
    if (desk) fn(desk);
  };
  return {
    canPlay: (big, o) => canPlay(b, big, o?.departing === true),
    canPlayGesture: () => canPlayGesture(b),
    onDelivery() {
      withDesk((desk) => {
        desk.waiting.recheck();
        if (!S.dnd && !b.partner.paused()) {
          S.doze = 0;
          if (S.act === 'sleep') b.setAct('idle');
        }
        desk.wake();
      });
    },
    showWaiting(n) {
      withDesk(({ speech, wake }) => {
        const text = n === 1 ? 'A gesture from {giver} is waiting' : `${n} gestures from {giver} are waiting`;
        speech.say(text, 7, {
          waiting: true,
          buttons: [['Play next', () => (speech.hush(), b.partner.playWaiting())]],
        });
        wake();
      });
    },
    showVisit(ref) {
      withDesk(({ speech, wake, summon }) => {
        speech.say('{giver}’s pet would like to visit', 9, {
          waiting: true,
          buttons: [
            [
              'Accept visit',
              () => {
                speech.hush();
                if (b.partner.acceptVisit(ref)) summon(22);
                else speech.say('Couldn’t start the visit. Try again when you’re both free.', 3, { force: true });
              },
            ],
          ],
        });
        wake();
      });
    },
    play(scene, arg) {
      if (S.act === 'sleep') b.setAct('idle');
      S.doze = 0;
      const started = b.life.start(scene, arg);
      partnerDesk(b)?.wake();
      return started;
    },
    stop(scene) {
      if (b.life.scene === scene) b.life.stop();
    },
    react(r) {
      withDesk((desk) => react(b, desk, r));
    },
    offerNote: (note, o) => partnerDesk(b)?.offerNote(note, o?.open === true) ?? false,
    home: (souvenir) => createVisits(b).home(souvenir),
    openSide() {
      const w = b.placement.where();
      return w.x - w.lo > w.hi - w.x ? -1 : 1;
    },
    endGrump() {
      withDesk(({ speech, offers }) => {
        if (S.grumpBubble) speech.hush();
        if (S.mood === 'furious') setMood(S, 'neutral', 0);
        const o = S.offer;
        if (o && (o.kind === 'sorry' || o.kind === 'reconcile') && typeof o['ref'] === 'string') offers.clear();
      });
    },
    showChest(mood) {
      const badge = mood ? chestBadge(mood.m) : null;
      const rig = b.ctx.pet();
      if (badge) rig?.chest?.(badge.kind, badge.colour);
      else rig?.chest?.(null);
    },
    heartbeat(on) {
      // Off, the step fades the glow out over 4 s.
      S.beat = on;
      partnerDesk(b)?.wake();
    },
    away: () => b.state.away !== null,
    dnd: () => b.state.dnd,
    guest: createGuestStage(b),
  };
}
