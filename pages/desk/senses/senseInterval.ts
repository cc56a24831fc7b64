// How soon the desktop senses are read again. Fast while the owner handles
// the pet or it dances (the perch and the beat need fresh readings), a little
// slower while the owner types, slow when nothing near the pet happens.

export interface SenseIntervalFacts {
  held: boolean;
  falling: boolean;
  /** Music plays and dancing is on. */
  dancing: boolean;
  /** The foreground window reports a text caret. */
  caret: boolean;
  asleep: boolean;
  /** The cursor is far from the pet. */
  far: boolean;
  lite: boolean;
}

/** Delay before the next sense poll (ms); a parked window polls once a second whatever this says. */
export function senseInterval(f: SenseIntervalFacts): number {
  if (f.held || f.falling || f.dancing) return 120;
  if (f.caret) return 230;
  if (f.asleep) return 1000;
  if (f.far || f.lite) return 600;
  return 300;
}
