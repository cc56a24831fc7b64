import type { Group, Texture } from 'three';
import type { RigBody } from './body';
import type { PetColors, PetLook } from '../../shared';
import type { RigKit } from './kit';

/** The face screen as the rig sees it: a texture to show and the calls the pages make on it. */
export interface RigFace {
  tex: Texture;
  set(mood: string, openness: number, gx: number, gy: number, time: number, fire?: number | null): boolean;
  show(name?: string | null, data?: unknown): void;
  readonly showing: string | null;
  /** What the face last drew: its key without the gaze, and the gaze (for weighing redraws on screen). */
  readonly drawn?: { readonly shape: string; readonly gx: number; readonly gy: number };
  /** From now on `set` only notes a changed face; `flush` draws it. */
  deferDraws?(): void;
  /** Draws the face noted by the latest `set`, when it waits. */
  flush?(): void;
  dispose?(): void;
}

export type RigFaceMaker = (colors: PetColors, look: PetLook, simplified: boolean) => RigFace;

/** Floating symbols, the chest's badge and lights: the expressions layer plugs these into the rig. */
export interface RigFx {
  emit(symbol: string, options?: Record<string, unknown>): void;
  clear(): void;
  /** Advances the symbols; true while any is alive. */
  tick(dt: number, reduced: boolean): boolean;
  chest(kind?: string | null, colour?: string): void;
  lights(time: number, options?: Record<string, unknown>): void;
  dispose(): void;
}

/** What the expressions layer may use of a rig to build its effects. */
export interface RigFxParts {
  kit: RigKit;
  body: RigBody;
  root: Group;
  lite: boolean;
  head: number;
}

export type RigFxMaker = (parts: RigFxParts) => RigFx;
