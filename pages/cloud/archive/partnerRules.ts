// What the archive needs to know of partner messages: which may be sent,
// which are durable, and whether a received one is well formed at its
// reference time. The partner link hands its message rules in; the
// archive knows no message kind itself. DOM-free.

export interface PartnerRules {
  /** The message when it may be sent, else null. */
  sendable(message: unknown): Record<string, unknown> | null;
  /** Whether the message is of a durable kind. */
  durable(message: Record<string, unknown>): boolean;
  /** The message cleaned for its reference time, or null when it breaks its kind's rules. */
  clean(message: unknown, at: number): Record<string, unknown> | null;
  /** Whether an inbox entry's sky-note trace is valid. */
  validTrace(trace: unknown): boolean;
  /** Whether an inbox entry's keepsake is valid. */
  validKeepsake(keepsake: unknown): boolean;
}
