// A call: some program uses the microphone. The pet goes to its corner and
// keeps quiet for as long as the call lasts; the "call" mode does the rest
// (no scenes, no chirps, only partner bubbles).
import type { Behaviour } from '../behaviour/types';
import type { SenseSeams } from './seams';

export function callsStage(b: Behaviour, seams: SenseSeams): void {
  const S = b.state;
  const inCall = b.cfg().senses.calls && b.placement.sense.mic;
  if (inCall && !S.call) {
    seams.closeStrip();
    if (!seams.partnerBusy()) {
      seams.putAway();
      seams.home();
      if (!b.ctx.away() && b.ctx.visitor() === null && !b.placement.ghost) b.life.stop();
    }
    seams.wake();
  }
  S.call = inCall;
}
