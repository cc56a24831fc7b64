// The relay's calls, one row each: the body a call takes, the answer it
// gives, whether it acts for a device, whether it needs a recent
// authenticator check, how large its body may be, and the error codes it
// may answer beyond the common ones. The relay routes and checks calls by
// this table and the pages' client checks answers by it, so a new call is
// a row here plus its handler in the relay.
import { boolean, integer, list, nullable, object, oneOf, optional, text, type Infer, type Shape } from './shapes';

export const relayLimits = {
  bodyBytes: 16 * 1024,
  appendBodyBytes: 640 * 1024,
  eventCipher: 6400,
  snapshotCipher: 400_000,
  sealCipher: 80,
  eventsPerAppend: 24,
  historyPage: 200,
  socketFrame: 8000,
} as const;

export const uuid = text({ rule: 'a lower-case UUID', pattern: /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/ });
/** 32 bytes in base64url: 43 characters, the last carrying no stray bits. */
export const secret32 = text({ rule: '32 bytes in base64url', pattern: /^[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$/ });
/** A raw uncompressed P-256 point, 65 bytes starting 0x04, in base64url. */
export const publicKey = text({ rule: 'a raw P-256 public key in base64url', pattern: /^B[A-Za-z0-9_-]{85}[AEIMQUYcgkosw048]$/ });
/** A sealed text: IV, at least a tag, base64url. */
const sealed = (longest: number) => text({ rule: 'base64url', min: 38, max: longest, pattern: /^[A-Za-z0-9_-]+$/ });
const email = text({ rule: 'an e-mail address', trim: true, lower: true, max: 254, pattern: /^[^\s@]+@[^\s@]+\.[^\s@]+$/ });
const count = integer(0);
const empty = object({});

export const DEVICE_STATES = ['pending', 'approved', 'recovering', 'trusted', 'revoked'] as const;
export type DeviceState = (typeof DEVICE_STATES)[number];
const deviceState = oneOf(...DEVICE_STATES);
const role = oneOf('a', 'b');

// Answers are read by the pages, which drop members they do not know (a newer
// relay may add some). Texts that the pages open or decode themselves (keys,
// seals) are only bounded texts here: the sealing operations check them with
// their own rules and messages, so the bounds leave room above the real
// limits and only stop what no relay would send.
const anyText = text({ max: 1024 });
const eventSeal = text({ max: 4 * relayLimits.eventCipher });
const snapshotSeal = text({ max: 2 * relayLimits.snapshotCipher });
const joined = object({ pair: uuid, role, deviceState }, 'drop');

const statusAnswer = object(
  {
    pair: nullable(uuid),
    role: nullable(role),
    canLeave: boolean,
    deviceState: optional(deviceState),
    initial: optional(boolean),
    peers: optional(list(object({ account: uuid, email: anyText }, 'drop'), 16)),
    devices: optional(
      list(
        object({ id: uuid, account: uuid, state: deviceState, initial: boolean, publicKey: anyText, created: count }, 'drop'),
        1024,
      ),
    ),
    wrapped: optional(object({ publicKey: anyText, cipher: anyText }, 'drop')),
    recovery: optional(boolean),
    outgoing: optional(object({ id: uuid, recipient: anyText }, 'drop')),
    emailRequests: optional(boolean),
    incoming: optional(list(object({ id: uuid, sender: anyText }, 'drop'), 1024)),
  },
  'drop',
);

/** Device headers: "required", or "optional" (the call also works for an account alone). */
export type DeviceUse = 'required' | 'optional';

export interface CallRow<B = unknown, A = unknown> {
  body: Shape<B>;
  answer: Shape<A>;
  device: DeviceUse;
  /** A recent authenticator check is required. */
  mfa: boolean;
  bodyBytes: number;
  /** Codes this call may answer besides the common ones (`COMMON_ERRORS`). */
  errors: readonly RelayErrorCode[];
}

/* @__NO_SIDE_EFFECTS__ */
function row<B, A>(body: Shape<B>, answer: Shape<A>, device: DeviceUse, errors: readonly RelayErrorCode[] = [], more: { mfa?: boolean; bodyBytes?: number } = {}): CallRow<B, A> {
  return { body, answer, device, mfa: more.mfa ?? false, bodyBytes: more.bodyBytes ?? relayLimits.bodyBytes, errors };
}

/** Every error code of the relay with its HTTP status. */
export const RELAY_ERRORS = {
  invalid_request: 400,
  sign_in_required: 401,
  ticket_invalid: 401,
  origin_not_allowed: 403,
  device_required: 403,
  recent_mfa_required: 403,
  invalid_recovery: 403,
  not_found: 404,
  method_not_allowed: 405,
  upgrade_required: 426,
  pair_ended: 409,
  pair_exists: 409,
  archive_changed: 409,
  approval_expired: 409,
  pair_already_connected: 409,
  invalid_recipient: 409,
  connection_unavailable: 409,
  invitation_unavailable: 409,
  archive_full: 409,
  too_many_devices: 409,
  event_exists: 409,
  device_unknown: 409,
  leave_unavailable: 409,
  too_large: 413,
  too_many_requests: 429,
  leave_retry: 503,
  auth_unavailable: 503,
  relay_misconfigured: 503,
  relay_error: 500,
} as const;
export type RelayErrorCode = keyof typeof RELAY_ERRORS;

/** What any call may answer: the front door's refusals and the rate limit. */
export const COMMON_ERRORS: readonly RelayErrorCode[] = [
  'invalid_request', 'sign_in_required', 'origin_not_allowed', 'device_required', 'not_found', 'method_not_allowed',
  'too_large', 'too_many_requests', 'auth_unavailable', 'relay_error',
];

const snapshotStored = object({ id: uuid, rev: count, stored: count }, 'drop');

export const RELAY_CALLS = {
  status: row(empty, statusAnswer, 'optional'),
  create: row(object({ pair: uuid, publicKey }), joined, 'required', ['pair_exists']),
  'connect-request': row(
    object({ recipient: email }),
    object({ id: uuid, recipient: anyText, expires: count }, 'drop'),
    'required',
    ['pair_ended', 'pair_already_connected', 'invalid_recipient'],
  ),
  'connect-accept': row(object({ id: uuid, publicKey }), joined, 'required', [
    'pair_exists', 'pair_ended', 'pair_already_connected', 'connection_unavailable', 'invitation_unavailable',
  ]),
  'connect-dismiss': row(object({ id: uuid }), object({ dismissed: boolean }, 'drop'), 'optional'),
  request: row(object({ publicKey }), joined, 'required', ['pair_ended', 'too_many_devices']),
  approve: row(
    object({ target: uuid, publicKey, cipher: sealed(relayLimits.sealCipher) }),
    object({ target: uuid, deviceState }, 'drop'),
    'required',
    ['pair_ended', 'approval_expired'],
  ),
  activate: row(empty, object({ deviceState }, 'drop'), 'required', ['pair_ended']),
  revoke: row(object({ target: uuid }), object({ target: uuid, deviceState }, 'drop'), 'required', ['pair_ended', 'device_unknown', 'recent_mfa_required'], { mfa: true }),
  leave: row(object({ pair: uuid }), object({ pair: oneOf(null) }, 'drop'), 'required', ['pair_ended', 'leave_unavailable', 'leave_retry', 'recent_mfa_required'], { mfa: true }),
  history: row(
    object({ generation: optional(nullable(uuid)), after: count }),
    object(
      {
        generation: uuid,
        // Rows keep every member the relay sent.
        events: list(object({ seq: integer(1), id: uuid, actor: uuid, cipher: eventSeal, stored: count }, 'keep'), relayLimits.historyPage),
        after: count,
        more: boolean,
      },
      'drop',
    ),
    'required',
    ['pair_ended'],
  ),
  snapshot: row(
    empty,
    object({ generation: uuid, snapshot: nullable(object({ id: uuid, rev: count, cipher: snapshotSeal, stored: count }, 'drop')) }, 'drop'),
    'required',
    ['pair_ended'],
  ),
  append: row(
    object({
      generation: uuid,
      events: list(object({ id: uuid, cipher: sealed(relayLimits.eventCipher) }), relayLimits.eventsPerAppend),
      snapshot: optional(object({ id: uuid, rev: count, cipher: sealed(relayLimits.snapshotCipher) })),
    }),
    object(
      { generation: uuid, ids: list(uuid, relayLimits.eventsPerAppend), at: count, conflict: boolean, snapshot: optional(snapshotStored) },
      'drop',
    ),
    'required',
    ['pair_ended', 'archive_changed', 'archive_full', 'event_exists'],
    { bodyBytes: relayLimits.appendBodyBytes },
  ),
  purge: row(empty, object({ generation: uuid }, 'drop'), 'required', ['pair_ended', 'recent_mfa_required'], { mfa: true }),
  'ticket-mint': row(empty, object({ ticket: text({ max: 200 }), expires: count }, 'drop'), 'required', ['pair_ended', 'relay_misconfigured']),
  live: row(object({ id: uuid, cipher: sealed(relayLimits.eventCipher) }), object({ peer: boolean }, 'drop'), 'required', ['pair_ended']),
  'recovery-set': row(
    object({ proof: secret32, cipher: sealed(relayLimits.sealCipher) }),
    object({ recovery: oneOf(true) }, 'drop'),
    'required',
    ['pair_ended', 'recent_mfa_required'],
    { mfa: true },
  ),
  recover: row(
    object({ proof: secret32 }),
    object({ cipher: anyText, deviceState }, 'drop'),
    'required',
    ['pair_ended', 'invalid_recovery', 'recent_mfa_required'],
    { mfa: true },
  ),
} as const satisfies Record<string, CallRow>;

export type CallName = keyof typeof RELAY_CALLS;
type RowOf<C extends CallName> = (typeof RELAY_CALLS)[C];
/** The body a call takes, as the relay reads it. */
export type CallBody<C extends CallName> = Infer<RowOf<C>['body']>;
/** The answer a call gives. */
export type CallAnswer<C extends CallName> = Infer<RowOf<C>['answer']>;

export const CALL_NAMES = /* @__PURE__ */ Object.keys(RELAY_CALLS) as CallName[];

export const isCallName = (name: string): name is CallName => Object.hasOwn(RELAY_CALLS, name);

/** The headers that name a device and carry its credential. */
export const DEVICE_HEADER = 'X-Nibbo-Device';
export const CREDENTIAL_HEADER = 'X-Nibbo-Credential';
