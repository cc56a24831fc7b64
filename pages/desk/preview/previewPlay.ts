// DOM-free. Whether the desk plays what the editor asks to preview, and
// playing it: a sky note's drawing, a visit of Mint for 20 seconds, or the
// shared jar. The pet is busy while it invites, cuddles, offers, hosts or
// asks something; previews that take the whole desk also wait for quiet.
import type { Behaviour } from '../behaviour/types';
import type { Visits } from '../visits/visits';
import type { PreviewRequest } from './previewRequest';

/** How long Mint stays on a preview visit. */
export const PREVIEW_VISIT_MS = 20_000;

export interface PreviewSeams {
  /** The bubble asks something and shows no drawing. */
  askingWithoutDrawing(): boolean;
  closeStrip(): void;
  /** Plays a drawing without a message; false when refused. */
  skyNote(trace: string): boolean;
  /** The page runs in a browser tab, outside the host. */
  standalone: boolean;
  /** The page's width (px). */
  pageWidth(): number;
  /** Puts the pet at this page x (a browser tab's placement). */
  dock(x: number): void;
}

export function previewBusy(b: Behaviour, visits: Visits, seams: PreviewSeams): boolean {
  const S = b.state;
  return S.inviting !== null || S.cuddle || S.offer !== null || visits.visitor !== null || seams.askingWithoutDrawing();
}

/** A visit or the jar cannot take the desk now. */
function deskTaken(b: Behaviour): boolean {
  const S = b.state;
  const P = b.placement;
  return (
    b.ctx.mode() !== '' ||
    S.away !== null ||
    S.sulk > 0 ||
    b.ctx.serious() ||
    P.held ||
    P.falling ||
    P.hidden ||
    P.ghost ||
    b.ui.menuOpen
  );
}

/** The pet turns to the owner for a while: idle, quiet, brought out and standing still. */
function takeStage(b: Behaviour, seams: PreviewSeams, summon: number, direct: number): void {
  const S = b.state;
  seams.closeStrip();
  b.setAct('idle');
  b.ctx.hush();
  b.desk.summon(summon);
  S.touchAt = b.clock.now();
  S.directT = direct;
  S.still = 0;
  S.walk = 0;
  S.quirk = null;
  S.quirkT = 0;
}

function previewVisit(b: Behaviour, visits: Visits, seams: PreviewSeams): boolean {
  if (b.partner.paired() || deskTaken(b)) return false;
  takeStage(b, seams, 25, 3);
  const side = visits.roomierSide();
  // In a browser tab the pet steps aside to make room for its guest.
  if (seams.standalone && b.placement.sense.fg === null) seams.dock(seams.pageWidth() / 2 - side * 96 * b.cfg().size);
  visits.guest.arrive(null, PREVIEW_VISIT_MS, { preview: true, side });
  if (b.life.start('host')) return true;
  visits.guest.leave();
  return false;
}

function sharedJar(b: Behaviour, seams: PreviewSeams, pieces: Record<string, number>): boolean {
  if (deskTaken(b) || !b.partner.paired() || b.partner.paused()) return false;
  if (Object.keys(pieces).length === 0) return false;
  takeStage(b, seams, 8, 6);
  return b.life.start('jar', pieces);
}

/** Plays the request when the pet can; whether it played. */
export function playPreview(req: PreviewRequest, b: Behaviour, visits: Visits, seams: PreviewSeams): boolean {
  if (previewBusy(b, visits, seams)) return false;
  switch (req.kind) {
    case 'trace':
      return seams.skyNote(req.trace);
    case 'visit':
      return previewVisit(b, visits, seams);
    case 'jar':
      return sharedJar(b, seams, req.pieces);
  }
}
