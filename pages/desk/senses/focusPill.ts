// The focus-timer pill above the pet: when it shows, what it says and where
// it sits. The page's view writes it to `#timer`.
import { clamp } from '../../shared';
import type { FocusSession } from '../pet/state';
import { focusDone, focusPillText } from './focus';

export interface FocusPillFacts {
  session: FocusSession | null;
  now: number;
  call: boolean;
  dnd: boolean;
  away: boolean;
  tucked: boolean;
  menuOpen: boolean;
  bubble: boolean;
  small: boolean;
  /** The cursor is over the pet. */
  over: boolean;
  /** The face-screen picture on show, or null. */
  picture: string | null;
}

export interface FocusPillPlace {
  pageWidth: number;
  /** The pet's centre in page px (its shift and the view's shift included). */
  petX: number;
  /** The pill's own width (px). */
  width: number;
  /** Pet box height (px) and the head line as a fraction of it. */
  ph: number;
  headLine: number;
  duck: number;
  lift: number;
  viewLift: number;
  small: boolean;
}

export interface FocusPillModel {
  text: string;
  rest: boolean;
  done: string;
}

/** What the pill shows now, or null when it is hidden. */
export function focusPillModel(f: FocusPillFacts): FocusPillModel | null {
  const s = f.session;
  if (!s || f.call || f.dnd || f.away || f.tucked || f.menuOpen || f.bubble) return null;
  if (f.small ? !f.over : f.picture === 'text' || f.picture === 'jar') return null;
  return { text: focusPillText(s, f.now), rest: s.phase === 'break', done: focusDone(s, f.now) };
}

/** Centred on the pet, 4 px inside the page; over the head, or above the pocket when small. */
export function focusPillPlace(p: FocusPillPlace): { left: number; bottom: number } {
  const left = Math.round(clamp(p.petX - p.width / 2, 4, Math.max(4, p.pageWidth - p.width - 4)));
  const bottom = p.small ? p.viewLift + 76 : Math.round(p.ph * (p.headLine - 0.02 - p.duck) + p.lift);
  return { left, bottom };
}
