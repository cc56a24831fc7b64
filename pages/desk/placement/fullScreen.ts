// DOM-free. The pet window while a full-screen program runs: parked off
// screen, or showing only the waiting button when something waits. A click on
// that button shows the whole pet for 25 s, and 3 s more from each use of it
// after that; the pet never hides while the owner holds it or it falls.
import type { Clock } from '../../shared';
import type { PlacementState } from './petPlacement';

/** How long the whole pet shows after the waiting button is clicked in full screen. */
const NOTICE_OPEN_MS = 25_000;
const NOTICE_EXTEND_MS = 3_000;

/** The record's fields full-screen handling reads and writes. */
export type FullScreenFields = Pick<
  PlacementState,
  'hidden' | 'noticeOnly' | 'hideOnFull' | 'held' | 'falling' | 'hasNotice' | 'usingNotice' | 'onInput'
>;

export interface FullScreenOptions {
  clock: Clock;
  state: FullScreenFields;
  /** Notice-only mode switched on or off. */
  noticeOnly(on: boolean): void;
  /** The window is to be parked, or to come back. */
  parked(hidden: boolean): void;
}

export class FullScreen {
  private readonly options: FullScreenOptions;
  /** Until when the whole pet shows after a click on the waiting button (ms); 0 for none. */
  private noticeEnd = 0;

  constructor(options: FullScreenOptions) {
    this.options = options;
  }

  /** With each sense answer: whether a full-screen program is in front. */
  shouldHide(full: boolean): void {
    const { state } = this.options;
    const now = this.options.clock.now();
    if (full) {
      if (this.noticeEnd && state.usingNotice?.()) this.noticeEnd = Math.max(this.noticeEnd, now + NOTICE_EXTEND_MS);
    } else {
      this.noticeEnd = 0;
    }
    const hide = full && state.hideOnFull && !state.held && !state.falling && now >= this.noticeEnd;
    if (hide) this.noticeEnd = 0;
    const noticeOnly = hide && (state.hasNotice?.() ?? false);
    if (noticeOnly !== state.noticeOnly) {
      state.noticeOnly = noticeOnly;
      this.options.noticeOnly(noticeOnly);
      state.onInput?.();
    }
    const hidden = hide && !noticeOnly;
    if (hidden === state.hidden) return;
    state.hidden = hidden;
    this.options.parked(hidden);
  }

  /** The waiting button was clicked: the whole pet shows for a while. */
  openNotice(): void {
    const { state } = this.options;
    this.noticeEnd = this.options.clock.now() + NOTICE_OPEN_MS;
    if (state.noticeOnly) {
      state.noticeOnly = false;
      this.options.noticeOnly(false);
    }
    state.onInput?.();
  }
}
