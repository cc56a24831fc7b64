// The desk's behaviour: the live pet state seeded from what was stored (the
// do-not-disturb flag, a recent focus session), the page's scene modules, and
// the pose put on whatever rig stands in the scene, and the partner side, whose
// moments play in the step's partner stage.
import { loadJson, STORAGE_KEYS, storedFlag, type Clock, type RandomSource } from '../../shared';
import { applyPoseFrame, GESTURES, type Pet } from '../../pet3d';
import { createPartnerPort } from '../../link';
import { RHYTHM_SCENES } from '../rhythm/scenes';
import { PLAY_SCENES } from '../scenes';
import { loadFocus } from '../senses/focus';
import { QUIET_SCENES } from '../senses/quietScenes';
import type { DeskRecords } from '../storage/records';
import { MEMORY_COUNTERS, type MemoryCounter } from '../life/memory';
import type { PetPlacement } from '../placement/petPlacement';
import { createPartnerStage } from '../partner/stage';
import { partnerScenes } from '../partner/scenes';
import { visitScenes } from '../visits/scenes';
import { createVisits } from '../visits/visits';
import type { PartnerStage } from '../../link';
import { createBehaviour, type Behaviour } from './behaviour';

export function installBehaviour(records: DeskRecords, placement: PetPlacement, clock: Clock, random: RandomSource, pet: () => Pet): Behaviour {
  const { store, cfg } = records;
  let stage: PartnerStage | null = null;
  const behaviour = createBehaviour({
    clock,
    random,
    placement,
    cfg,
    stored: records.stored,
    mem: records.mem,
    clips: GESTURES,
    pet,
    reduceMotion: records.reduced,
    modules: [QUIET_SCENES, RHYTHM_SCENES, PLAY_SCENES, partnerScenes(() => clock.now()), visitScenes(() => createVisits(behaviour))],
    seed: {
      dnd: storedFlag(loadJson(STORAGE_KEYS.dnd, false, store)),
      focus: loadFocus(store, clock.now()),
    },
    partner: createPartnerPort({ window: 'pet', store, now: () => clock.now(), stage: () => stage, bump: (counter) => {
      if ((MEMORY_COUNTERS as readonly string[]).includes(counter)) records.mem.bump(counter as MemoryCounter);
    } }),
  });
  createVisits(behaviour);
  stage = createPartnerStage(behaviour);
  behaviour.hooks.partner = (b, dt) => b.partner.tick(dt);
  behaviour.applyPose = (f, dt) => applyPoseFrame(pet(), f, dt, behaviour.time, records.reduced());
  return behaviour;
}
