// The shape of every call's body. Objects are strict: an unknown field is an
// error, so a client built for another version of the relay learns at once.
import { z } from 'zod';
import { errors } from './errors';
import { limits } from './limits';

export const uuid = z.string().regex(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/, 'a lower-case UUID');
// 32 bytes in base64url: the last character carries no stray bits.
export const secret32 = z.string().regex(/^[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$/, '32 bytes in base64url');
// A raw uncompressed P-256 point: 65 bytes starting 0x04.
const publicKey = z.string().regex(/^B[A-Za-z0-9_-]{85}[AEIMQUYcgkosw048]$/, 'a raw P-256 public key in base64url');
// A sealed text: IV, at least a tag, base64url.
const sealed = (longest: number) =>
  z.string().min(38).max(longest).regex(/^[A-Za-z0-9_-]+$/, 'base64url');
const email = z
  .string()
  .trim()
  .toLowerCase()
  .max(254)
  .regex(/^[^\s@]+@[^\s@]+\.[^\s@]+$/, 'an e-mail address');
const empty = z.strictObject({});

export const calls = {
  status: empty,
  create: z.strictObject({ pair: uuid, publicKey }),
  'connect-request': z.strictObject({ recipient: email }),
  'connect-accept': z.strictObject({ id: uuid, publicKey }),
  'connect-dismiss': z.strictObject({ id: uuid }),
  request: z.strictObject({ publicKey }),
  approve: z.strictObject({ target: uuid, publicKey, cipher: sealed(limits.sealCipher) }),
  activate: empty,
  revoke: z.strictObject({ target: uuid }),
  leave: z.strictObject({ pair: uuid }),
  history: z.strictObject({
    generation: uuid.nullable().optional(),
    after: z.number().int().min(0).max(Number.MAX_SAFE_INTEGER),
  }),
  snapshot: empty,
  append: z.strictObject({
    generation: uuid,
    events: z
      .array(z.strictObject({ id: uuid, cipher: sealed(limits.eventCipher) }))
      .max(limits.eventsPerAppend),
    snapshot: z
      .strictObject({
        id: uuid,
        rev: z.number().int().min(0).max(Number.MAX_SAFE_INTEGER),
        cipher: sealed(limits.snapshotCipher),
      })
      .optional(),
  }),
  purge: empty,
  'ticket-mint': empty,
  live: z.strictObject({ id: uuid, cipher: sealed(limits.eventCipher) }),
  'recovery-set': z.strictObject({ proof: secret32, cipher: sealed(limits.sealCipher) }),
  recover: z.strictObject({ proof: secret32 }),
} as const;

export type CallName = keyof typeof calls;
export type Body<C extends CallName> = z.infer<(typeof calls)[C]>;

export const isCall = (name: string): name is CallName => Object.hasOwn(calls, name);

// Calls that act for a device and so need its headers.
export const deviceCalls: ReadonlySet<CallName> = new Set<CallName>([
  'create', 'connect-request', 'connect-accept', 'request', 'approve', 'activate', 'revoke', 'leave',
  'history', 'snapshot', 'append', 'purge', 'ticket-mint', 'live', 'recovery-set', 'recover',
]);

// Calls that need an authenticator checked in the last few minutes.
export const mfaCalls: ReadonlySet<CallName> = new Set<CallName>(['recovery-set', 'recover', 'revoke', 'leave', 'purge']);

export function parseBody<C extends CallName>(call: C, value: unknown): Body<C> {
  const r = calls[call].safeParse(value);
  if (r.success) return r.data as Body<C>;
  const issue = r.error.issues[0]!;
  const where = issue.path.length ? issue.path.join('.') : 'body';
  if (issue.code === 'unrecognized_keys') {
    throw errors.invalid(`Unknown field ${issue.keys.map((k) => `"${k}"`).join(', ')} in ${where}.`);
  }
  throw errors.invalid(`Invalid ${where}: ${issue.message}.`);
}
