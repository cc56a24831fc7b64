// Failures travel as {error, message}: `error` is the code the program acts on,
// `message` is for a person reading a log or a status line. Codes and their
// statuses are the call table's (RELAY_ERRORS).
import { RELAY_ERRORS, type RelayErrorCode } from '../../protocol/relayCalls';

export interface Failure {
  status: number;
  error: string;
  message: string;
  retryAfter?: number;
}

export class RelayError extends Error {
  readonly status: number;
  readonly code: string;
  readonly retryAfter: number | undefined;

  constructor(status: number, code: string, message: string, retryAfter?: number) {
    super(message);
    this.status = status;
    this.code = code;
    this.retryAfter = retryAfter;
  }

  toFailure(): Failure {
    const f: Failure = { status: this.status, error: this.code, message: this.message };
    if (this.retryAfter !== undefined) f.retryAfter = this.retryAfter;
    return f;
  }
}

/** A refusal with `code`, at the status the call table gives it. */
export const refusal = (code: RelayErrorCode, message: string, retryAfter?: number): RelayError =>
  new RelayError(RELAY_ERRORS[code], code, message, retryAfter);

export const fail = (code: RelayErrorCode, message: string, retryAfter?: number): never => {
  throw refusal(code, message, retryAfter);
};

// Durable Object calls answer a result instead of throwing, so the code and
// status survive the trip back to the Worker unchanged.
export type Result<T> = { ok: true; value: T } | { ok: false; failure: Failure };

export async function capture<T>(work: () => T | Promise<T>): Promise<Result<T>> {
  try {
    return { ok: true, value: await work() };
  } catch (e) {
    if (e instanceof RelayError) return { ok: false, failure: e.toFailure() };
    throw e;
  }
}

export function unwrap<T>(r: Result<T>): T {
  if (r.ok) return r.value;
  throw new RelayError(r.failure.status, r.failure.error, r.failure.message, r.failure.retryAfter);
}

export const errors = {
  invalid: (message: string) => refusal('invalid_request', message),
  signIn: (message = 'Sign in to use the relay.') => refusal('sign_in_required', message),
  device: (message = 'This device is not allowed to do that.') => refusal('device_required', message),
  mfa: () => refusal('recent_mfa_required', 'Verify your authenticator again, then repeat the call.'),
  pairEnded: () => refusal('pair_ended', 'This pair has ended.'),
};
