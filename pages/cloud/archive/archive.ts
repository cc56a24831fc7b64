// The encrypted archive of a cloud pair on this computer: turning queued
// messages into sealed rows, the sync run (upload, snapshot, pull, deliver)
// under the archive lock, restoring or keeping a pet snapshot when a device
// joins, deleting the archive, and the views the pages list (history pages,
// own outgoing notes). Time, locks, the relay client, storage and the
// database are handed in, so every step runs in tests as in the pages.
import { systemClock, type Clock, type StorageLike } from '../../shared';
import { isCloudError } from '../error';
import type { CloudDb } from '../db';
import { MSG_NOT_APPROVED, ownerAllows, readProfilePointer, scopeOf, writeChangeSignal, writeProfilePointer, type ArchiveSeam, type PairProfile } from '../devices';
import { archiveLock, withLock, type LockManagerLike } from '../locks';
import type { RelayClient } from '../relayClient';
import { isSecret32, isUuid } from '../seal';
import type { CloudAccount } from '../session';
import { ArchiveStore, type RelayEvent } from './store';
import { ArchiveKeys, openEvent, sealEvent, type OpenedEvent } from './events';
import { checkHistoryPage } from './historyPage';
import type { PartnerRules } from './partnerRules';
import { applyPetData, checkPetData, collectPetData } from './petData';
import { listQueued, queueCloudMessage, queuedKey } from './queue';
import {
  DELIVERY_ATTEMPTS, DELIVERY_BATCH, FUTURE_SLACK_MS, MSG_TOO_LARGE, OLD_EVENT_MS, SNAPSHOT_POLICY, SNAPSHOT_SPACING_MS, UPLOAD_BATCH,
  freshSync, type ArchiveRow, type EventKind,
} from './records';
import { raiseHistoryChanged, raiseOutgoingChanged, readCloudStatus, setStatusError, writeCloudStatus, type ArchiveSignals } from './signals';
import { buildSnapshot, openSnapshot, type OpenedSnapshot } from './snapshot';

export const MSG_SIGN_IN_AGAIN = 'Sign into Pomu again.';
export const MSG_OTHER_OWNER = 'This local pet belongs to a different account. Restore your own backup or use a separate Windows profile.';
export const MSG_ARCHIVE_MOVED = 'The cloud archive changed. Try again.';
export const MSG_SNAPSHOT_AHEAD = 'This snapshot references history the relay did not return.';
export const MSG_NO_SNAPSHOT = 'There is no saved pet snapshot for this account yet.';
/** The status error of a queued message too large to sync, which was dropped. */
export const TOO_LARGE_CODE = 'interaction_too_large';

/** Hands a delivered partner message to the pet window. */
export type DeliverCallback = (message: Record<string, unknown>, id: string, old: boolean, options: { savedInHistory: true }) => unknown;

export interface RunOptions {
  /** False once the run must end quietly (the pair changed, the page is closing). */
  alive?: () => boolean;
  signal?: AbortSignal | null;
  deliver?: DeliverCallback;
  /** Lets the pet window save its records before a snapshot is built. */
  beforeSnapshot?: () => unknown;
}

export interface ArchiveOptions {
  account: CloudAccount;
  relay: RelayClient;
  db: CloudDb;
  store: StorageLike | null;
  locks?: LockManagerLike | null;
  clock?: Clock;
  /** The partner link's message rules. */
  rules: PartnerRules;
  /** Tells this page's listeners of a change signal (see `ArchiveSignals`). */
  notify?: ((name: string, detail: unknown) => void) | null;
}

/** Whose archive copy: an account, its pair and the root (a trusted profile, or an imported backup's). */
export interface ArchiveOwner {
  account: string;
  pair: string;
  root: string;
}

/** A trusted profile of a pair, with what the archive needs of it. */
export type TrustedProfile = PairProfile & { pair: string; root: string; device: NonNullable<PairProfile['device']> };

export interface HistoryEntry extends OpenedEvent {
  seq: number;
}

export interface HistoryView {
  events: HistoryEntry[];
  newest: number | null;
  before: number | null;
  more: boolean;
  account: string | null;
}

export interface OutgoingNote {
  id: string;
  message: Record<string, unknown>;
  at: number;
  delivery: 'Queued' | 'Sent';
}

/** The run ended because its alive check failed. */
class Ended extends Error {}

/** A profile the archive can work for: trusted, with its pair, root and device. */
export const isTrusted = (p: PairProfile | null | undefined): p is TrustedProfile =>
  !!p && p.trusted && isUuid(p.pair) && isSecret32(p.root) && p.device !== undefined;

const errorCode = (e: unknown): string => (isCloudError(e) ? e.code : 'snapshot_unavailable');

export class Archive implements ArchiveSeam {
  readonly account: CloudAccount;
  readonly relay: RelayClient;
  readonly rows: ArchiveStore;
  readonly keys = new ArchiveKeys();
  readonly store: StorageLike | null;
  readonly rules: PartnerRules;
  private readonly locks: LockManagerLike | null | undefined;
  private readonly clock: Clock;
  private readonly signals: ArchiveSignals;

  constructor(o: ArchiveOptions) {
    this.account = o.account;
    this.relay = o.relay;
    this.rows = new ArchiveStore(o.db);
    this.store = o.store;
    this.locks = o.locks === undefined ? o.account.lockManager : o.locks;
    this.clock = o.clock ?? systemClock;
    this.rules = o.rules;
    this.signals = { store: o.store, notify: o.notify ?? null };
  }

  private relayOrigin(): string {
    return this.account.service.require().relay;
  }

  scopeOf(profile: { account: string; pair: string }): string {
    return scopeOf(this.relayOrigin(), profile.account, profile.pair);
  }

  keyOf(profile: ArchiveOwner, scope = this.scopeOf(profile)): Promise<CryptoKey> {
    return this.keys.key(scope, profile.root, profile.pair);
  }

  /** Runs `work` under the archive lock of the profile's pair and account. */
  locked<T>(profile: { account: string; pair: string }, work: () => Promise<T>): Promise<T> {
    return withLock(archiveLock(profile.pair, profile.account), work, this.locks);
  }

  // ---- queued messages and events ----

  /** Queues a durable message for the active pair: {id, at}, or false. */
  queue(message: unknown): { id: string; at: number } | false {
    const settings = this.account.service.settings;
    return queueCloudMessage(this.store, settings?.relay ?? null, this.account.current()?.user ?? null, message, this.rules, this.clock);
  }

  /**
   * Seals a message as an event row ("event" when durable and of a durable
   * kind, else "live"); an event row is stored unless its id is. Null when
   * the profile is not trusted or the message may not be sent.
   */
  async createEvent(
    profile: PairProfile,
    message: unknown,
    durable: boolean,
    from: { id: string; at: number } | null = null,
  ): Promise<(ArchiveRow & { durable: boolean }) | null> {
    if (!isTrusted(profile)) return null;
    const sendable = this.rules.sendable(message);
    if (!sendable) return null;
    const kind: EventKind = durable && this.rules.durable(sendable) ? 'event' : 'live';
    const scope = this.scopeOf(profile);
    const id = from?.id ?? crypto.randomUUID();
    const at = from?.at ?? this.clock.now();
    const sealed = await sealEvent(await this.keyOf(profile, scope), profile.pair, profile.account, message as object, kind, id, at);
    const row: ArchiveRow = { scope, id, cipher: sealed.cipher, actor: profile.account, at, pending: 1 };
    if (kind === 'event') await this.rows.addRow(row);
    return { ...row, durable: kind === 'event' };
  }

  async openEvent(profile: ArchiveOwner, row: Pick<ArchiveRow, 'id' | 'actor' | 'cipher'>, kind: EventKind, scope = this.scopeOf(profile)): Promise<OpenedEvent> {
    return openEvent(await this.keyOf(profile, scope), profile.pair, row, kind, this.rules);
  }

  /**
   * Turns up to `limit` queued messages of the profile into rows. A key is
   * removed only once its row is committed, so a page closed between the two
   * leaves the message queued, and the repeat finds the row by its id. A
   * message too large to sync is dropped; the answer says so.
   */
  async queueToRows(profile: TrustedProfile, limit: number, alive: () => boolean = () => true): Promise<{ taken: number; made: number; tooLarge: number }> {
    let made = 0;
    let tooLarge = 0;
    const taken = listQueued(this.store, profile.account, profile.pair, limit);
    for (const q of taken) {
      if (!alive()) throw new Ended();
      const sendable = this.rules.sendable(q.message);
      if (sendable && this.rules.durable(sendable)) {
        try {
          await this.createEvent(profile, q.message, true, q);
          made++;
        } catch (e) {
          if (!(e instanceof Error && e.message === MSG_TOO_LARGE)) throw e;
          tooLarge++;
        }
      }
      this.removeQueued(q.id);
    }
    return { taken: taken.length, made, tooLarge };
  }

  private removeQueued(id: string): void {
    try {
      this.store?.removeItem(queuedKey(id));
    } catch {
      // its row exists, so a later run's repeat adds nothing
    }
  }

  // ---- pulling and delivering ----

  private async resetScope(profile: TrustedProfile, scope: string, generation: string): Promise<void> {
    for (const q of listQueued(this.store, profile.account, profile.pair)) this.removeQueued(q.id);
    await this.rows.replaceScope(scope, { ...freshSync(generation), snapshotPaused: true });
    writeCloudStatus(this.store, { confirmed: 0 });
    raiseHistoryChanged(this.signals, true);
    raiseOutgoingChanged(this.signals);
  }

  /** A new generation for the scope: a reset when one was held, else the start of the copy. */
  private async newGeneration(profile: TrustedProfile, scope: string, held: string | null, generation: string): Promise<void> {
    if (held) await this.resetScope(profile, scope, generation);
    else await this.rows.replaceScope(scope, freshSync(generation));
  }

  /** Pulls the relay's history into the scope while it reports more and `alive` holds. */
  async pullHistory(profile: TrustedProfile, alive: () => boolean = () => true, mark = true, signal: AbortSignal | null = null): Promise<void> {
    const scope = this.scopeOf(profile);
    for (;;) {
      const sync = await this.rows.sync(scope);
      const page = await this.relay.call('history', { generation: sync.generation, after: sync.cursor }, profile.device, signal);
      if (!alive()) return;
      checkHistoryPage(page, sync.generation, sync.cursor);
      if (page.generation !== sync.generation) await this.newGeneration(profile, scope, sync.generation, page.generation);
      const events = page.events as RelayEvent[];
      const partner = (e: RelayEvent) => e.actor !== profile.account;
      await this.rows.storeHistory(scope, page.generation, events, page.after, mark ? partner : null);
      if (events.length) {
        raiseHistoryChanged(this.signals, false);
        if (events.some((e) => !partner(e))) raiseOutgoingChanged(this.signals);
      }
      if (!page.more || !alive()) return;
    }
  }

  /**
   * Delivers up to one batch of marked rows to the pet, in `seq` order. A
   * row that does not open, is the profile's own, a visit, or dated more
   * than an hour ahead is marked delivered without reaching the pet. A
   * delivery that fails is counted on its row and the run fails; after
   * `DELIVERY_ATTEMPTS` failures the row is given up (marked delivered,
   * its error kept), so it never holds back the rows after it.
   */
  async deliver(profile: TrustedProfile, alive: () => boolean, callback: DeliverCallback | undefined): Promise<boolean> {
    const scope = this.scopeOf(profile);
    const batch = await this.rows.awaitingDelivery(scope, DELIVERY_BATCH);
    for (const row of batch) {
      if (!alive()) throw new Ended();
      let opened: OpenedEvent | null = null;
      try {
        opened = await this.openEvent(profile, row, 'event', scope);
      } catch (e) {
        // Kept on the row: why a message never reached the pet.
        await this.rows.markDelivered(scope, row.id, e instanceof Error ? e.message : String(e));
        continue;
      }
      const now = this.clock.now();
      if (opened && opened.actor !== profile.account && opened.message.k !== 'visit' && opened.at <= now + FUTURE_SLACK_MS && callback) {
        try {
          await callback(opened.message, opened.id, now - opened.at >= OLD_EVENT_MS, { savedInHistory: true });
        } catch (e) {
          const message = e instanceof Error ? e.message : String(e);
          if ((await this.rows.deliveryFailed(scope, row.id, message)) < DELIVERY_ATTEMPTS) throw e;
          await this.rows.markDelivered(scope, row.id, message);
          continue;
        }
      }
      await this.rows.markDelivered(scope, row.id);
    }
    return batch.length === DELIVERY_BATCH;
  }

  // ---- the sync run ----

  /**
   * One archive sync run for `profile` under its archive lock: queued
   * messages become rows, pending rows and a due snapshot go up in one
   * `append`, then history is pulled and delivered. Whether another run is
   * due at once (a full batch was sent or delivered). Ends quietly with
   * false when `alive` fails.
   */
  async syncRun(profile: PairProfile, o: RunOptions = {}): Promise<boolean> {
    if (!isTrusted(profile)) return false;
    const alive = o.alive ?? (() => true);
    const signal = o.signal ?? null;
    return this.locked(profile, async () => {
      try {
        return await this.runHeld(profile, alive, signal, o);
      } catch (e) {
        if (e instanceof Ended) return false;
        throw e;
      }
    });
  }

  private async runHeld(profile: TrustedProfile, alive: () => boolean, signal: AbortSignal | null, o: RunOptions): Promise<boolean> {
    const scope = this.scopeOf(profile);
    const check = <T>(v: T): T => {
      if (!alive()) throw new Ended();
      return v;
    };
    let sync = check(await this.rows.sync(scope));
    if (!sync.generation) {
      await this.pullHistory(profile, alive, true, signal);
      sync = check(await this.rows.sync(scope));
    }
    const queued = await this.queueToRows(profile, UPLOAD_BATCH, alive);
    const pending = check(await this.rows.pending(scope, UPLOAD_BATCH));

    if (sync.pendingSnapshot && sync.pendingSnapshot.policy !== SNAPSHOT_POLICY) {
      const held = check(await this.relay.call('snapshot', {}, profile.device, signal));
      if (held.generation !== sync.generation) {
        await this.pullHistory(profile, alive, true, signal);
        return false;
      }
      const old = sync.pendingSnapshot;
      sync = check(
        await this.rows.updateSync(scope, (s) => ({
          ...s,
          ...(held.snapshot?.id === old.id ? { rev: held.snapshot.rev, confirmed: held.snapshot.stored, baseline: old.hash, baselineDelivered: old.delivered } : {}),
          pendingSnapshot: null,
          snapshotAfter: 0,
        })),
      );
    }

    const now = this.clock.now();
    if (!sync.pendingSnapshot && !sync.snapshotPaused && !sync.conflict && sync.choice && (pending.length > 0 || now >= sync.snapshotAfter)) {
      let built = null;
      try {
        await o.beforeSnapshot?.();
        check(null);
        built = await buildSnapshot(await this.keyOf(profile, scope), profile.pair, profile.account, collectPetData(this.store), sync);
      } catch (e) {
        if (e instanceof Ended) throw e;
        setStatusError(this.store, errorCode(e));
      }
      sync = check(await this.rows.updateSync(scope, (s) => ({ ...s, pendingSnapshot: built ?? s.pendingSnapshot, snapshotAfter: now + SNAPSHOT_SPACING_MS })));
    }

    if (pending.length > 0 || sync.pendingSnapshot) {
      const sent = sync.pendingSnapshot;
      let answer;
      try {
        answer = await this.relay.call(
          'append',
          {
            generation: sync.generation!,
            events: pending.map((r) => ({ id: r.id, cipher: r.cipher })),
            ...(sent ? { snapshot: { id: sent.id, rev: sent.rev, cipher: sent.cipher } } : {}),
          },
          profile.device,
          signal,
        );
      } catch (e) {
        if (!isCloudError(e, 'archive_changed')) throw e;
        check(null);
        await this.pullHistory(profile, alive, true, signal);
        return false;
      }
      check(null);
      const confirmed = await this.rows.confirm(scope, answer.ids);
      if (confirmed) raiseOutgoingChanged(this.signals);
      const accepted = answer.snapshot && sent && answer.snapshot.id === sent.id ? answer.snapshot : null;
      sync = await this.rows.updateSync(scope, (s) => ({
        ...s,
        confirmed: answer.at,
        conflict: accepted || sent ? answer.conflict : s.conflict,
        pendingSnapshot: sent ? null : s.pendingSnapshot,
        ...(accepted && sent ? { rev: accepted.rev, baseline: sent.hash, baselineDelivered: sent.delivered } : {}),
      }));
      const before = readCloudStatus(this.store);
      writeCloudStatus(this.store, {
        confirmed: sync.confirmed,
        conflict: sync.conflict,
        ...(before.error === 'snapshot_unavailable' && !accepted ? { error: 'snapshot_unavailable' } : {}),
      });
    }
    // A dropped message stays visible until a later upload replaces the status.
    if (queued.tooLarge > 0) setStatusError(this.store, TOO_LARGE_CODE);
    check(null);

    await this.pullHistory(profile, alive, true, signal);
    check(null);
    const moreToDeliver = await this.deliver(profile, alive, o.deliver);
    return pending.length === UPLOAD_BATCH || moreToDeliver;
  }

  // ---- joining, refreshing and deleting ----

  /** Restores the account's snapshot (`restore`) or keeps this computer's pet; whether a snapshot was applied. */
  async restoreOrKeep(profile: PairProfile, restore: boolean): Promise<boolean> {
    if (!isTrusted(profile)) throw new Error(MSG_NOT_APPROVED);
    const scope = this.scopeOf(profile);
    const applied = await this.locked(profile, async () => {
      const held = await this.relay.call('snapshot', {}, profile.device);
      const sync = await this.rows.sync(scope);
      if (held.generation !== sync.generation) await this.newGeneration(profile, scope, sync.generation, held.generation);
      let opened: OpenedSnapshot | null = null;
      if (restore && held.snapshot) {
        opened = await openSnapshot(await this.keyOf(profile, scope), profile.pair, profile.account, held.snapshot.id, held.snapshot.cipher);
      }
      if (!opened && !ownerAllows(this.store, profile.account)) throw new Error(MSG_OTHER_OWNER);
      await this.pullHistory(profile, () => this.account.current()?.user === profile.account, false);
      if (this.account.current()?.user !== profile.account) throw new Error(MSG_SIGN_IN_AGAIN);
      const now = await this.rows.sync(scope);
      if (now.generation !== held.generation) throw new Error(MSG_ARCHIVE_MOVED);
      let data = null;
      if (opened) {
        if (opened.delivered > now.cursor) throw new Error(MSG_SNAPSHOT_AHEAD);
        data = checkPetData(opened.data, this.rules);
        await this.rows.remark(scope, profile.account, opened.delivered);
      }
      const stored = await this.rows.updateSync(scope, (s) => ({
        ...s,
        choice: restore ? 'restore' : 'keep',
        baseline: opened?.hash ?? '',
        baselineDelivered: opened?.delivered ?? 0,
        rev: held.snapshot?.rev ?? 0,
        confirmed: held.snapshot?.stored ?? 0,
        pendingSnapshot: null,
        conflict: false,
        snapshotPaused: false,
        snapshotAfter: 0,
      }));
      const relay = this.relayOrigin();
      if (data) applyPetData(this.store, data, () => void writeProfilePointer(this.store, relay, profile));
      else writeProfilePointer(this.store, relay, profile);
      writeCloudStatus(this.store, { confirmed: stored.confirmed });
      return data !== null;
    });
    writeChangeSignal(this.store);
    return applied;
  }

  keep(profile: PairProfile): Promise<void> {
    return this.restoreOrKeep(profile, false).then(() => undefined);
  }

  restore(profile: PairProfile): Promise<boolean> {
    return this.restoreOrKeep(profile, true);
  }

  forget(scope: string): void {
    this.keys.forget(scope);
  }

  /** Pulls new history (marked for delivery) while the pointer still names the account. */
  async refreshHistory(profile: PairProfile): Promise<void> {
    if (!isTrusted(profile)) throw new Error(MSG_NOT_APPROVED);
    const relay = this.relayOrigin();
    await this.locked(profile, () =>
      this.pullHistory(profile, () => readProfilePointer(this.store, relay, this.account.current()?.user ?? null)?.account === profile.account, true),
    );
    writeChangeSignal(this.store);
  }

  /** Deletes the pair's archive at the relay for both accounts; the pairing stays. */
  async deleteArchive(profile: PairProfile): Promise<void> {
    if (!isTrusted(profile)) throw new Error(MSG_NOT_APPROVED);
    await this.locked(profile, async () => {
      const answer = await this.relay.call('purge', {}, profile.device);
      await this.resetScope(profile, this.scopeOf(profile), answer.generation);
    });
    writeChangeSignal(this.store);
  }

  // ---- what the pages list ----

  /** Up to 50 numbered events below `before` and above `after`, newest first; rows that do not open are left out. */
  async historyPage(profile: ArchiveOwner | null, scope: string | null, before = Infinity, after = 0): Promise<HistoryView> {
    if (!profile || !scope) return { events: [], newest: null, before: null, more: false, account: null };
    const rows = await this.rows.historyBelow(scope, before, after, 50);
    const events: HistoryEntry[] = [];
    for (const row of rows) {
      try {
        events.push({ ...(await this.openEvent(profile, row, 'event', scope)), seq: row.seq! });
      } catch {
        // a damaged row is skipped
      }
    }
    return { events, newest: rows[0]?.seq ?? null, before: rows[rows.length - 1]?.seq ?? null, more: rows.length === 50, account: profile.account };
  }

  /** Own notes, queued ones first, then those made here, sorted by time. */
  async ownOutgoingNotes(profile: PairProfile): Promise<OutgoingNote[]> {
    if (!isTrusted(profile)) return [];
    const out: OutgoingNote[] = [];
    for (const q of listQueued(this.store, profile.account, profile.pair)) {
      if (q.message.k === 'note') out.push({ id: q.id, message: q.message, at: q.at, delivery: 'Queued' });
    }
    const scope = this.scopeOf(profile);
    for (const row of await this.rows.ownMade(scope)) {
      if (row.actor !== profile.account || typeof row.at !== 'number') continue;
      try {
        const e = await this.openEvent(profile, row, 'event', scope);
        if (e.message.k === 'note') out.push({ id: e.id, message: e.message, at: row.at, delivery: row.pending === 1 ? 'Queued' : 'Sent' });
      } catch {
        // skipped
      }
    }
    return out.sort((a, b) => a.at - b.at);
  }
}
