// Scripts for the pet page of a running test build that hold the pet in one
// state for a measurement: walking, settled, asleep. They keep their own
// state on the page's handle (`__pomuDesk`), never as new properties of the
// page's global object (see step-host.bench.ts).

// Each state's script first lets go of the one before: its interval, and
// the life scheduler's own tick should the settled state have held it.
const RELEASE = `
  const d = globalThis.__pomuDesk;
  const b = d.behaviour;
  clearInterval(d.benchWalk);
  if (d.benchTick) b.life.tick = d.benchTick;`;

// Keeps the pet walking from end to end, with no scenes in between (awake
// again, should it be asleep from the warm-up).
export const WALK = `${RELEASE}
  b.life.stop();
  if (b.state.act !== 'idle') b.setAct('idle');
  d.benchWalk = setInterval(() => {
    b.life.stop();
    if (b.state.walk === 0) {
      const w = d.placement.where();
      b.state.pace = 60;
      b.state.walk = (w.x > (w.lo + w.hi) / 2 ? w.lo - w.x : w.hi - w.x) * 0.95;
    }
  }, 100);
  return 0;`;

// Awake and idle where it stands: no scene and no walk (held off all along:
// the life scheduler and the desk layout would soon start one). The
// scheduler keeps its clock and needs but starts nothing, not even a
// fidget's quirk in the moment between two stops. The owner has been still
// for a minute, long enough to be far from the pet's mind and short of the
// minutes after which it dozes off.
export const SETTLED = `${RELEASE}
  const tick = b.life.tick.bind(b.life);
  d.benchTick = tick;
  b.life.tick = (dt, allowed, asleep) => tick(dt, false, asleep);
  const hold = () => {
    b.life.stop();
    b.state.walk = 0;
    b.state.still = Math.min(b.state.still, 60);
  };
  hold();
  d.benchWalk = setInterval(hold, 250);
  b.setAct('idle');
  return 0;`;

// Asleep where it stands, open-ended.
export const SLEEP = `${RELEASE}
  b.state.walk = 0;
  b.sleep(1e9);
  return 0;`;

