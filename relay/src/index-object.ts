// One object per account ("acct:" + id): which pair the account is in. One
// per e-mail address ("mail:" + its SHA-256): the connection requests sent to
// that address. Small records in the object's key-value storage.
import { DurableObject } from 'cloudflare:workers';
import { capture, fail, type Result } from './errors';
import { RateLimiter, ratePerMinute } from './limits';
import type { Settings } from './env';

export interface Membership {
  pair: string | null;
  role: 'a' | 'b' | null;
  // The pair this account was last in, so its devices can learn it ended.
  lastPair: string | null;
}

export interface Invitation {
  id: string;
  pair: string;
  sender: string;
  recipient: string;
  expires: number;
}

const none: Membership = { pair: null, role: null, lastPair: null };

export class IndexObject extends DurableObject<Settings> {
  private readonly limiter: RateLimiter;

  constructor(ctx: DurableObjectState, env: Settings) {
    super(ctx, env);
    this.limiter = new RateLimiter(ratePerMinute(env.RATE_LIMIT_PER_MINUTE));
  }

  private async membership(): Promise<Membership> {
    return (await this.ctx.storage.get<Membership>('membership')) ?? none;
  }

  // Rate-limited read, for calls that reach no pair object.
  async lookup(limited: boolean): Promise<Result<Membership>> {
    return capture(async () => {
      if (limited) {
        const wait = this.limiter.take('account');
        if (wait > 0) fail('too_many_requests', 'Too many requests. Wait, then try again.', wait);
      }
      return this.membership();
    });
  }

  // Joins a pair unless the account is in another one. `fresh` tells the
  // caller whether to undo the claim if the pair refuses the account.
  async claim(pair: string, role: 'a' | 'b'): Promise<Result<{ fresh: boolean }>> {
    return capture(async () => {
      const m = await this.membership();
      if (m.pair === pair && m.role === role) return { fresh: false };
      if (m.pair !== null) fail('pair_exists', 'This account already has a pair. Restore it instead.');
      await this.ctx.storage.put('membership', { pair, role, lastPair: m.lastPair } satisfies Membership);
      return { fresh: true };
    });
  }

  async release(pair: string, remember: boolean): Promise<void> {
    const m = await this.membership();
    if (m.pair !== pair) return;
    await this.ctx.storage.put('membership', {
      pair: null,
      role: null,
      lastPair: remember ? pair : m.lastPair,
    } satisfies Membership);
  }

  // Open requests. Expired ones stay a week longer, unlisted, so accepting
  // one still says the invitation expired rather than that it never was.
  async invitations(now: number): Promise<Invitation[]> {
    const all = (await this.ctx.storage.get<Invitation[]>('invitations')) ?? [];
    const kept = all.filter((i) => i.expires + 7 * 24 * 3600_000 > now);
    if (kept.length !== all.length) await this.ctx.storage.put('invitations', kept);
    return kept.filter((i) => i.expires > now);
  }

  async invitation(id: string): Promise<Invitation | null> {
    const all = (await this.ctx.storage.get<Invitation[]>('invitations')) ?? [];
    return all.find((i) => i.id === id) ?? null;
  }

  // At most 20 open requests per address; the oldest gives way.
  async invite(inv: Invitation): Promise<void> {
    const all = ((await this.ctx.storage.get<Invitation[]>('invitations')) ?? []).filter(
      (i) => i.id !== inv.id && i.pair !== inv.pair,
    );
    all.push(inv);
    await this.ctx.storage.put('invitations', all.slice(-20));
  }

  // The relay's ticket key (one object, "keys:tickets"): 32 random bytes in
  // base64, made on first use.
  async ticketKey(): Promise<string> {
    let raw = await this.ctx.storage.get<string>('ticketKey');
    if (!raw) {
      raw = btoa(String.fromCharCode(...crypto.getRandomValues(new Uint8Array(32))));
      await this.ctx.storage.put('ticketKey', raw);
    }
    return raw;
  }

  async withdraw(id: string): Promise<boolean> {
    const all = (await this.ctx.storage.get<Invitation[]>('invitations')) ?? [];
    const rest = all.filter((i) => i.id !== id);
    if (rest.length === all.length) return false;
    await this.ctx.storage.put('invitations', rest);
    return true;
  }
}
