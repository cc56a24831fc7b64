import type { Clock } from '../../pages/shared';

/** A clock that stands still until a test moves it. */
export class FakeClock implements Clock {
  private t: number;

  constructor(start: number | string | Date = Date.UTC(2024, 0, 1, 12)) {
    this.t = typeof start === 'number' ? start : new Date(start).getTime();
  }

  now(): number {
    return this.t;
  }

  /** Moves the clock forward by `ms` (backward for a negative value) and returns the new time. */
  advance(ms: number): number {
    this.t += ms;
    return this.t;
  }

  set(time: number | string | Date): void {
    this.t = typeof time === 'number' ? time : new Date(time).getTime();
  }
}
