// Sizes and rates the relay holds every caller to; those a client must know
// too are in the call table's `relayLimits`.
import { relayLimits } from '../../protocol/relayCalls';

export const limits = {
  ...relayLimits,
  archiveEvents: 200_000,
  archiveBytes: 256 * 1024 * 1024,
  pendingDevices: 8,
  socketsPerPair: 32,
  socketJunkPerMinute: 20,
  socketRefusalsPerMinute: 30,
  ticketMs: 60_000,
  pendingMs: 7 * 24 * 3600_000,
  requestMs: 7 * 24 * 3600_000,
  recoveryFailuresPerHour: 10,
  mfaAgeS: 600,
  roomBody: 6000,
  roomHeld: 200,
  roomHeldMs: 30 * 24 * 3600_000,
  roomFramesPerMinute: 120,
} as const;

export const defaultRatePerMinute = 1800;

// A token bucket per caller, kept in the object's memory: a soft limit that
// resets when the object is evicted, which is enough to stop a runaway loop.
export class RateLimiter {
  private readonly buckets = new Map<string, { tokens: number; at: number }>();
  private readonly perMs: number;
  private readonly burst: number;

  constructor(perMinute: number) {
    this.perMs = perMinute / 60_000;
    this.burst = Math.max(10, Math.ceil(perMinute / 10));
  }

  // Seconds to wait, or 0 when the call may go ahead.
  take(key: string, now = Date.now()): number {
    let b = this.buckets.get(key);
    if (!b) {
      if (this.buckets.size > 10_000) this.buckets.clear();
      b = { tokens: this.burst, at: now };
      this.buckets.set(key, b);
    }
    b.tokens = Math.min(this.burst, b.tokens + (now - b.at) * this.perMs);
    b.at = now;
    if (b.tokens >= 1) {
      b.tokens -= 1;
      return 0;
    }
    return Math.max(1, Math.ceil((1 - b.tokens) / this.perMs / 1000));
  }
}

export function ratePerMinute(value: string | undefined, fallback = defaultRatePerMinute): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}
