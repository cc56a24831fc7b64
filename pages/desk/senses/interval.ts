// How soon the desktop senses are read again. Fast while the owner handles
// the pet or it dances (the perch and the beat need fresh readings), a little
// slower while the owner types, slow when nothing near the pet happens.

/**
 * Delay before the next sense poll (ms); a parked window polls once a second
 * whatever this says. `dancing`: music plays with dancing on; `caret`: the
 * window in front reports a text caret; `far`: the cursor is far from the pet.
 * (Plain arguments: the step asks every frame and allocates nothing.)
 */
export function senseInterval(
  held: boolean,
  falling: boolean,
  dancing: boolean,
  caret: boolean,
  asleep: boolean,
  far: boolean,
  lite: boolean,
): number {
  if (held || falling || dancing) return 120;
  if (caret) return 230;
  if (asleep) return 1000;
  if (far || lite) return 600;
  return 300;
}
