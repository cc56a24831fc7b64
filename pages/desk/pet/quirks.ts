import { clipFrame, type GestureClip, type PoseRecord } from '../../pet3d';
import type { PetState } from './state';
import { hop } from './state';

/** A short animation clip the pet can play on its own: the gesture clips. */
export type QuirkClip = GestureClip;

export type QuirkTable = Readonly<Record<string, QuirkClip>>;

/** Starts a quirk; returns its length in seconds, 0 when it cannot play. */
export function startQuirk(S: PetState, clips: QuirkTable, name: string): number {
  const clip = clips[name];
  if (!clip || S.act !== 'idle') return 0;
  S.quirk = name;
  S.quirkT = 0;
  S.quirkFx = false;
  S.walk = 0;
  if (clip.hop) hop(S, clip.hop);
  return clip.dur;
}

/**
 * Advances the playing quirk and poses it into `rec`; fires its emote once
 * past the clip's emote point. Clears the quirk at its end.
 */
export function advanceQuirk(S: PetState, clips: QuirkTable, dt: number, rec: PoseRecord, emit: (symbol: string) => void): void {
  const name = S.quirk;
  if (name === null) return;
  const clip = clips[name];
  if (!clip) {
    S.quirk = null;
    return;
  }
  S.quirkT += dt;
  const frame = clipFrame(clip, S.quirkT, S.quirkFx, rec);
  if (frame === 'over') {
    S.quirk = null;
    S.quirkT = 0;
    return;
  }
  if (frame === 'emote') {
    S.quirkFx = true;
    emit(clip.emote!);
  }
}
