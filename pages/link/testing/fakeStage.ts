// A desk stage for partner tests: gates the test opens and closes, and a
// log of every scene, reaction, bubble and guest move the controller asked
// for. `playing` names scenes that start (all, unless a test narrows it).
import type { PartnerReaction, PartnerScene, PartnerStage, PartnerNote } from '../stage';

export interface StageCall {
  what: string;
  arg?: unknown;
}

export interface FakeStage extends PartnerStage {
  calls: StageCall[];
  gates: { play: boolean; gesture: boolean; dnd: boolean; away: boolean };
  /** Scenes played, with their argument. */
  plays(): [PartnerScene, unknown][];
  reactions(): PartnerReaction[];
  guestHere: boolean;
  /** Whether `play` starts its scene. */
  starts: boolean;
}

export function fakeStage(): FakeStage {
  const calls: StageCall[] = [];
  const log = (what: string, arg?: unknown) => void calls.push(arg === undefined ? { what } : { what, arg });
  const s: FakeStage = {
    calls,
    gates: { play: true, gesture: true, dnd: false, away: false },
    guestHere: false,
    starts: true,
    plays: () => calls.filter((c) => c.what === 'play').map((c) => c.arg as [PartnerScene, unknown]),
    reactions: () => calls.filter((c) => c.what === 'react').map((c) => c.arg as PartnerReaction),
    canPlay: () => s.gates.play,
    canPlayGesture: () => s.gates.play && s.gates.gesture,
    onDelivery: () => log('delivered'),
    showWaiting: (n) => log('waiting', n),
    showVisit: (ref) => log('visit', ref),
    play(scene, arg) {
      if (!s.starts) return false;
      log('play', [scene, arg]);
      return true;
    },
    stop: (scene) => log('stop', scene),
    react: (r) => log('react', r),
    home: (souvenir) => log('home', souvenir),
    openSide: () => -1,
    endGrump: () => log('endGrump'),
    showChest: (mood) => log('chest', mood ? mood.m : null),
    heartbeat: (on) => log('heartbeat', on),
    away: () => s.gates.away,
    dnd: () => s.gates.dnd,
    offerNote: (note: PartnerNote) => {
      log('offer', note.t);
      return true;
    },
    guest: {
      arrive(look, ms) {
        s.guestHere = true;
        log('arrive', [(look as { name?: string }).name, ms]);
      },
      leave() {
        s.guestHere = false;
        log('guestLeave');
      },
      present: () => s.guestHere,
    },
  };
  return s;
}
