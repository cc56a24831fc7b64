// What the desk senses, quiet modes and focus ask of the rest of the pet
// page. Bubbles, offers, the desk layout, the play strip and the partner's
// visits own these; until each is installed, the default here stands in.
import type { Behaviour } from '../behaviour/types';
import { isPartnerOffer, isPartnerScene } from '../speech/speech';

export interface SenseSeams {
  /** Puts the offer on show away, as something more important needs the pet. */
  putAway(): void;
  /** Sends the pet to its home corner (the desk layout's `home()`). */
  home(): void;
  closeStrip(): void;
  /** A partner bubble or partner offer shows while paired, the reply box is open, or a partner scene runs. */
  partnerBusy(): boolean;
  /** Ends a partner pet's visit to this desk. */
  endVisitor(): void;
  /** Looks at waiting items again at once (reminders, partner messages). */
  recheckWaiting(): void;
  /** Wakes the frame loop. */
  wake(): void;
}

/** Stand-ins for the seams whose owners are not installed. */
export function defaultSeams(b: Behaviour): SenseSeams {
  return {
    putAway() {
      if (b.state.offer === null) return;
      b.state.offer = null;
      b.ctx.hush();
    },
    home() {},
    closeStrip() {
      b.ui.stripOpen = false;
    },
    partnerBusy: () =>
      b.ui.replyOpen ||
      (b.ctx.paired() && (b.state.partnerBubble || isPartnerOffer(b.state.offer))) ||
      isPartnerScene(b.life.scene),
    endVisitor() {},
    recheckWaiting() {},
    wake() {},
  };
}

