// Music: a level from the host's playback meter becomes "music is playing"
// after 1.8 s of sound and stops once the sound has died away; with dancing
// on, the idle pet dances to it.
import { clamp, damp } from '../../shared';
import type { PoseRecord } from '../../pet3d';
import type { Behaviour } from '../behaviour/types';
import { gate } from '../pet/state';

/** Loudness above which a frame counts as sound. */
export const SOUND_LEVEL = 0.012;
/** Seconds of sound after which music is playing. */
export const MUSIC_AFTER = 1.8;

/** Idle with nothing else on: the pet may greet or miss the music. */
function freeToReact(b: Behaviour): boolean {
  const S = b.state;
  return (
    S.act === 'idle' &&
    S.offer === null &&
    !b.life.busy &&
    S.quirk === null &&
    !b.placement.held &&
    !b.ui.menuOpen &&
    S.directT <= 0 &&
    S.pen === undefined
  );
}

export function musicStage(b: Behaviour, dt: number, time: number): void {
  const S = b.state;
  const raw = b.cfg().senses.music ? b.placement.sense.audio : 0;
  const level = Number.isFinite(raw) ? raw : 0;
  S.snd = level > SOUND_LEVEL ? Math.min(3, S.snd + dt) : Math.max(0, S.snd - 0.8 * dt);
  S.beatMusic = Math.max(clamp((level - S.avg) * 7, 0, 1), S.beatMusic - 4 * dt);
  S.avg = damp(S.avg, level, 2, dt);
  if (S.music) S.musT += dt;
  if (!S.music && S.snd > MUSIC_AFTER) {
    S.music = true;
    S.musT = 0;
    S.musicHello = true;
  } else if (S.music && S.snd <= 0) {
    S.music = false;
    S.musicHello = false;
    if (freeToReact(b) && S.musT > 20) b.ctx.fire('musicOff');
  }
  if (S.music && S.musicHello && freeToReact(b)) {
    S.musicHello = false;
    if (S.musT < 10 && gate(S, 'music', 60, time)) b.ctx.fire('musicOn');
  }
}

/**
 * The dance, added to the frame's clip pose while music plays, dancing is
 * on and the idle pet has nothing else to do. False when it does not dance.
 */
export function dancePose(b: Behaviour, rec: PoseRecord, dt: number, time: number): boolean {
  const S = b.state;
  const senses = b.cfg().senses;
  if (!S.music || !senses.music || !senses.dance) return false;
  if (S.act !== 'idle' || S.walk !== 0 || S.quirk !== null || b.life.busy || b.ctx.serious()) return false;
  const k = S.musT < 45 ? 1 : 0.5;
  const w = Math.sin(6.4 * time);
  rec.roll += 0.09 * w * k;
  rec.sway += 0.05 * w * k;
  rec.bounce += (0.03 * Math.abs(w) + 0.07 * S.beatMusic) * k;
  rec.armL += (0.5 + 0.35 * w) * k;
  rec.armR += (0.5 - 0.35 * w) * k;
  rec.mood = 'happy';
  S.noteIn -= dt;
  if (S.noteIn <= 0) {
    S.noteIn = 3 + 3 * b.random();
    b.ctx.emit('note');
  }
  return true;
}
