// Making a pair and joining it: the connection state, creating the pair,
// connection requests and their acceptance, registering a further device,
// approving devices by sealing the archive root to them, finishing an
// approval, revoking, ending the pairing and removing a pair from this
// computer. Every step first asks the relay where things stand, so a flow
// cut short continues from there when it runs again.
import { hostBridge, pageStorage, type StorageLike } from '../../shared';
import { CloudError, isCloudError } from '../error';
import { CloudDb, PROFILES, ROWS, SYNC, pageCloudDb, requested } from '../db';
import { hostLocalSecret, type LocalSecret } from '../localSecret';
import { archiveLock, connectionLock, withLock, type LockManagerLike } from '../locks';
import { RelayClient, type CallAnswer, type StatusAnswer } from '../relayClient';
import { newSecret32 } from '../seal';
import { pageAccount, type CloudAccount, type SessionRecord } from '../session';
import { partnersFirstDevice } from './autoApproval';
import { codeDigits, deviceCode } from './code';
import { newDevice } from './identity';
import { MSG_OWNER_ACCEPT, MSG_OWNER_PAIR, ownerAllows, readProfilePointer, removePairRecords, writeChangeSignal, writeProfilePointer, type ProfilePointer } from './pointer';
import { profileKey, readStoredProfile, scopeOf, type PairProfile } from './profile';
import { ProfileStore } from './profileStore';
import { unwrapRoot, wrapRoot } from './rootWrap';

export const MSG_SET_UP_DEVICE = 'Set up this device first.';
export const MSG_HAS_PAIR = 'This account already has a pair. Restore it instead.';
export const MSG_RELAY_UPDATE = 'The cloud relay needs the Pomu connection update before you can send a request.';
export const MSG_APPROVAL_EXPIRED = 'The approval request has expired.';
export const MSG_ASK_TRUSTED = 'Ask a trusted Pomu to approve this device.';
export const MSG_RESTART_APPROVAL = 'Restart the approval request on this device.';
export const MSG_NOT_APPROVED = 'This device has not been approved.';
export const MSG_CODE_MISMATCH = 'The verification codes differ. Do not approve this computer.';

/** What the archive keeps of a pair's copy that joining needs to know. */
export interface SyncSummary {
  choice: 'restore' | 'keep' | null;
  paused: boolean;
}

/** The archive's part in joining and leaving (its sync runs live elsewhere). */
export interface ArchiveSeam {
  /** Starts this device's archive copy keeping the pet it has. */
  keep(profile: PairProfile): Promise<void>;
  /** Restores the account's pet snapshot; whether one was applied. */
  restore(profile: PairProfile): Promise<boolean>;
  /** Forgets what is cached for a scope (its archive key). */
  forget(scope: string): void;
}

export const NO_ARCHIVE: ArchiveSeam = {
  keep: async () => undefined,
  restore: async () => false,
  forget: () => undefined,
};

export interface ConnectionState {
  login: SessionRecord;
  local: PairProfile | null;
  remote: StatusAnswer;
  sync: SyncSummary | null;
}

export interface DevicesOptions {
  account: CloudAccount;
  db: CloudDb;
  /** The host's sealing (the desktop program), or null. */
  secrets: LocalSecret | null;
  store?: StorageLike | null;
  locks?: LockManagerLike | null;
  archive?: ArchiveSeam;
}

/** A device of the pair as the Connect page lists it, with its verification code. */
export interface DeviceView {
  id: string;
  account: string;
  state: string;
  initial: boolean;
  created: number;
  code: string;
  thisDevice: boolean;
  ownAccount: boolean;
}

export class CloudDevices {
  readonly account: CloudAccount;
  readonly relay: RelayClient;
  readonly profiles: ProfileStore;
  private readonly store: StorageLike | null;
  private readonly locks: LockManagerLike | null | undefined;
  private archive: ArchiveSeam;

  constructor(o: DevicesOptions) {
    this.account = o.account;
    this.relay = new RelayClient(o.account);
    this.profiles = new ProfileStore(o.db, o.secrets);
    this.store = o.store === undefined ? o.account.service.store : o.store;
    this.locks = o.locks === undefined ? o.account.lockManager : o.locks;
    this.archive = o.archive ?? NO_ARCHIVE;
  }

  /** Hands joining and leaving to the page's archive once it exists (it is made from these devices). */
  useArchive(archive: ArchiveSeam): void {
    this.archive = archive;
  }

  private relayOrigin(): string {
    return this.account.service.require().relay;
  }

  /** The key of the signed-in account's profile on the effective relay. */
  keyOf(account: string): string {
    return profileKey(this.relayOrigin(), account);
  }

  private save(profile: PairProfile): Promise<void> {
    return this.profiles.save(this.keyOf(profile.account), profile);
  }

  private newDevice() {
    return newDevice(this.profiles.secrets !== null);
  }

  /** The profile of the signed-in account. */
  async profile(): Promise<PairProfile | null> {
    return this.profiles.load(this.keyOf(this.account.require().user));
  }

  /** The signed-in account's profile, which must have a device. */
  async requireDevice(): Promise<PairProfile & Required<Pick<PairProfile, 'device'>>> {
    const p = await this.profile();
    if (!p?.device) throw new Error(MSG_SET_UP_DEVICE);
    return p as PairProfile & Required<Pick<PairProfile, 'device'>>;
  }

  /**
   * Runs `work` under the signed-in account's connection lock, so the two
   * windows never make devices or profiles for one account at once. The
   * locked steps call each other only through their `…Held` forms.
   */
  private async held<T>(work: () => Promise<T>): Promise<T> {
    return withLock(connectionLock(this.account.require().user), work, this.locks);
  }

  /** The active pair for every page, when it counts (this relay, the signed-in account). */
  pointer(): ProfilePointer | null {
    return readProfilePointer(this.store, this.account.service.settings?.relay ?? null, this.account.current()?.user ?? null);
  }

  /** Makes `profile` the active pair; a pointer that did not reach storage must not pass for one (running the step again repairs it). */
  private point(profile: PairProfile): void {
    if (!writeProfilePointer(this.store, this.relayOrigin(), profile)) throw new CloudError('local_storage_unavailable', 507);
  }

  private status(profile: PairProfile | null): Promise<StatusAnswer> {
    return this.relay.call('status', {}, profile?.device ?? null);
  }

  async connectionState(): Promise<ConnectionState> {
    const login = this.account.require();
    let local = await this.profiles.load(this.keyOf(login.user));
    const remote = await this.status(local);
    if (local && (await this.endedElsewhere(local, remote))) {
      await this.removeLocally(local);
      local = null;
    }
    if (local && remote.deviceState === 'revoked' && (local.root !== undefined || local.trusted)) {
      // The owner took this computer out of the pair: it keeps no key to the archive.
      const { root: _gone, ...rest } = local;
      local = { ...rest, trusted: false };
      await this.save(local);
    }
    return { login, local, remote, sync: local?.pair ? await this.syncSummary(local) : null };
  }

  /**
   * Whether the relay says this trusted device's pair has ended. A status
   * that names no pair (or another) is only the first sign; the pair is
   * taken as ended once a call for this device answers `pair_ended`.
   */
  async endedElsewhere(local: PairProfile, remote: StatusAnswer): Promise<boolean> {
    if (!local.trusted || !local.device || remote.canLeave !== true || remote.pair === local.pair) return false;
    try {
      await this.relay.call('snapshot', {}, local.device);
      return false;
    } catch (e) {
      return isCloudError(e, 'pair_ended');
    }
  }

  private async syncSummary(profile: PairProfile): Promise<SyncSummary | null> {
    const scope = scopeOf(this.relayOrigin(), profile.account, profile.pair!);
    const v: unknown = await this.profiles.db.run([SYNC], 'readonly', (tx) => requested(tx.objectStore(SYNC).get(scope)));
    if (typeof v !== 'object' || v === null) return null;
    const { choice, snapshotPaused } = v as { choice?: unknown; snapshotPaused?: unknown };
    return { choice: choice === 'restore' || choice === 'keep' ? choice : null, paused: snapshotPaused === true };
  }

  /** This account makes a pair and becomes its role "a". */
  createPair(): Promise<PairProfile> {
    return this.held(() => this.createPairHeld());
  }

  private async createPairHeld(): Promise<PairProfile> {
    const login = this.account.require();
    if (!ownerAllows(this.store, login.user)) throw new Error(MSG_OWNER_PAIR);
    let local = await this.profiles.load(this.keyOf(login.user));
    const remote = await this.status(local);
    if (remote.pair && (remote.pair !== local?.pair || remote.deviceState !== 'trusted' || !local.root || local.role !== 'a')) {
      throw new Error(MSG_HAS_PAIR);
    }
    if (local && (await this.endedElsewhere(local, remote))) {
      await this.removeLocally(local);
      local = null;
    }
    if (!local?.root || local.role !== 'a' || !local.device || !local.pair) {
      local = { account: login.user, pair: crypto.randomUUID(), role: 'a', root: newSecret32(), device: await this.newDevice(), trusted: false, connected: false };
      await this.save(local);
    }
    if (!remote.pair) await this.relay.call('create', { pair: local.pair!, publicKey: local.device!.publicKey }, local.device!);
    local = { ...local, trusted: true };
    await this.save(local);
    this.point(local);
    await this.archive.keep(local);
    writeChangeSignal(this.store);
    return local;
  }

  /** Invites the partner's account by its sign-in address, making the pair first when there is none. */
  sendConnectionRequest(address: string): Promise<CallAnswer<'connect-request'>> {
    return this.held(() => this.sendHeld(address));
  }

  private async sendHeld(address: string): Promise<CallAnswer<'connect-request'>> {
    const state = await this.connectionState();
    if (state.remote.emailRequests !== true) throw new Error(MSG_RELAY_UPDATE);
    if (!state.remote.pair) await this.createPairHeld();
    const profile = await this.requireDevice();
    const answer = await this.relay.call('connect-request', { recipient: address.trim().toLowerCase() }, profile.device);
    await this.save({ ...profile, invited: { id: answer.id, recipient: answer.recipient } });
    writeChangeSignal(this.store);
    return answer;
  }

  /**
   * Accepts the invitation `id` with a new device. The device is saved
   * before the relay is asked and used again by a retry of the same
   * invitation, so an answer lost on the way leaves no second device.
   */
  acceptConnectionRequest(id: string): Promise<PairProfile> {
    return this.held(() => this.acceptHeld(id));
  }

  private async acceptHeld(id: string): Promise<PairProfile> {
    const login = this.account.require();
    if (!ownerAllows(this.store, login.user)) throw new Error(MSG_OWNER_ACCEPT);
    const local = await this.profiles.load(this.keyOf(login.user));
    if (local?.trusted) throw new Error(MSG_HAS_PAIR);
    let profile: PairProfile;
    if (local?.device && local.accepting === id) {
      profile = local;
    } else {
      profile = { account: login.user, pair: null, role: null, device: await this.newDevice(), trusted: false, accepting: id };
      await this.save(profile);
    }
    const device = profile.device!;
    const joined = await this.relay.call('connect-accept', { id, publicKey: device.publicKey }, device);
    const next: PairProfile = { account: login.user, pair: joined.pair, role: joined.role, device, trusted: false };
    await this.save(next);
    writeChangeSignal(this.store);
    return next;
  }

  /** Withdraws this account's request or declines one sent to it. */
  async dismissConnectionRequest(id: string): Promise<boolean> {
    const local = await this.profile();
    return (await this.relay.call('connect-dismiss', { id }, local?.device ?? null)).dismissed;
  }

  /** A signed-in account of a pair whose profile has no device for it asks the relay to take a new one. */
  async registerDevice(state: ConnectionState): Promise<PairProfile> {
    const { login, local } = state;
    if (local?.device) {
      const st = await this.status(local);
      if (st.pair && (st.deviceState === 'pending' || st.deviceState === 'approved' || st.deviceState === 'recovering' || st.deviceState === 'trusted')) {
        const { accepting: _done, ...rest } = local;
        const known: PairProfile = { ...rest, pair: st.pair, role: st.role };
        await this.save(known);
        return known;
      }
    }
    const device = await this.newDevice();
    const waiting: PairProfile = { account: login.user, pair: null, role: null, device, trusted: false };
    await this.save(waiting);
    const answer = await this.relay.call('request', { publicKey: device.publicKey }, device);
    const registered: PairProfile = { ...waiting, pair: answer.pair, role: answer.role };
    await this.save(registered);
    return registered;
  }

  /**
   * Run by a trusted device holding the root at its status checks: notes
   * that the partner joined, and approves the partner's first computer. Only
   * the device that sent the invitation approves without the owner, only the
   * one device of the invited address that came from accepting it while the
   * partner has no other, and only that device ever (its id and key are kept
   * before the root is sealed to it); every further computer waits for the
   * owner to compare codes and approve it.
   */
  automaticApproval(profile: PairProfile, status: StatusAnswer): Promise<PairProfile> {
    return this.held(() => this.autoApproveHeld(profile, status));
  }

  private async autoApproveHeld(seen: PairProfile, status: StatusAnswer): Promise<PairProfile> {
    // Read again inside the lock: the other window may have changed it meanwhile.
    const profile = await this.profiles.load(this.keyOf(seen.account));
    if (!profile) return seen;
    if (!profile.trusted || !profile.root || !profile.device || status.pair !== profile.pair || status.deviceState !== 'trusted') return profile;
    let p = profile;
    if (p.connected === false && status.peers?.length === 2) {
      p = { ...p, connected: true };
      await this.save(p);
      writeProfilePointer(this.store, this.relayOrigin(), p);
    }
    const target = partnersFirstDevice(p, status);
    if (!target) return p;
    if (!p.autoApproved) {
      p = { ...p, autoApproved: { id: target.id, publicKey: target.publicKey } };
      await this.save(p);
    }
    try {
      const wrapped = await wrapRoot(p.root!, p.pair!, target);
      await this.relay.call('approve', { target: target.id, ...wrapped }, p.device!);
    } catch (e) {
      if (!isCloudError(e, 'approval_expired')) throw e;
    }
    return p;
  }

  /**
   * The owner approves a waiting computer after comparing its code here
   * with the one it shows itself: `confirmedCode` is the code the owner saw
   * and agreed to, and it must be the code of the key the root is sealed to.
   */
  async approveDevice(id: string, confirmedCode: string): Promise<CallAnswer<'approve'>> {
    const profile = await this.requireDevice();
    const st = await this.status(profile);
    const target = st.pair === profile.pair ? st.devices?.find((d) => d.id === id && d.state === 'pending') : undefined;
    if (!target) throw new Error(MSG_APPROVAL_EXPIRED);
    if (!profile.trusted || !profile.root || !profile.pair) throw new Error(MSG_NOT_APPROVED);
    const expected = codeDigits(await deviceCode(profile.pair, target.publicKey));
    if (codeDigits(confirmedCode) !== expected) throw new Error(MSG_CODE_MISMATCH);
    const wrapped = await wrapRoot(profile.root, profile.pair, target);
    return this.relay.call('approve', { target: id, ...wrapped }, profile.device);
  }

  /**
   * On the approved computer: opens the root sealed to it and activates the
   * device. A computer that opened the root with the pair recovery code
   * (the relay has it "recovering") hands that root in as `recovered`.
   */
  finishApproval(recovered?: string): Promise<PairProfile> {
    return this.held(() => this.finishHeld(recovered));
  }

  private async finishHeld(recovered?: string): Promise<PairProfile> {
    let p: PairProfile = await this.requireDevice();
    const device = p.device!;
    const st = await this.status(p);
    const ready = st.deviceState === 'approved' || st.deviceState === 'trusted' || (recovered !== undefined && st.deviceState === 'recovering');
    if (!ready || !st.pair) throw new Error(MSG_ASK_TRUSTED);
    if (recovered !== undefined) {
      p = { ...p, root: recovered };
    } else if (!p.root || p.pair !== st.pair) {
      if (!st.wrapped?.publicKey || !st.wrapped.cipher) throw new Error(MSG_RESTART_APPROVAL);
      p = { ...p, root: await unwrapRoot(st.wrapped, st.pair, p.account, device) };
    }
    const connected = st.peers === undefined ? p.connected !== false : st.peers.length === 2;
    p = { ...p, pair: st.pair, role: st.role, connected };
    await this.save(p);
    if (st.deviceState !== 'trusted') await this.relay.call('activate', {}, device);
    p = { ...p, trusted: true };
    await this.save(p);
    this.point(p);
    writeChangeSignal(this.store);
    return p;
  }

  /** The Connect page's refresh: registers, approves and finishes what the relay's status calls for. */
  refreshConnection(): Promise<ConnectionState & { restored: boolean }> {
    return this.held(async () => {
      let state = await this.connectionState();
      if (state.remote.emailRequests !== true || !state.remote.pair) return { ...state, restored: false };
      const known = state.remote.deviceState !== undefined && state.remote.deviceState !== 'revoked';
      if (!state.local?.device || state.local.pair !== state.remote.pair || !known) {
        await this.registerDevice(state);
        state = await this.connectionState();
      }
      if (state.local?.trusted && state.local.root) state = { ...state, local: await this.autoApproveHeld(state.local, state.remote) };
      let restored = false;
      if (state.remote.deviceState === 'approved') {
        restored = await this.archive.restore(await this.finishHeld());
        state = await this.connectionState();
      } else if (state.remote.deviceState === 'trusted' && state.local?.root && !state.sync?.choice && !state.sync?.paused) {
        restored = await this.archive.restore(state.local);
      }
      return { ...state, restored };
    });
  }

  /** The pair's devices with their verification codes, as the Connect page lists them. */
  async devices(status: StatusAnswer, profile: PairProfile | null): Promise<DeviceView[]> {
    if (!status.pair) return [];
    const pair = status.pair;
    return Promise.all(
      (status.devices ?? []).map(async (d) => ({
        id: d.id,
        account: d.account,
        state: d.state,
        initial: d.initial,
        created: d.created,
        code: await deviceCode(pair, d.publicKey),
        thisDevice: d.id === profile?.device?.id,
        ownAccount: d.account === profile?.account,
      })),
    );
  }

  /** The code this computer shows while it waits for approval (null before it belongs to a pair). */
  async ownCode(profile: PairProfile | null): Promise<string | null> {
    return profile?.pair && profile.device ? deviceCode(profile.pair, profile.device.publicKey) : null;
  }

  async revokeDevice(id: string): Promise<CallAnswer<'revoke'>> {
    const profile = await this.requireDevice();
    const answer = await this.relay.call('revoke', { target: id }, profile.device);
    writeChangeSignal(this.store);
    return answer;
  }

  /** Ends the pairing for both accounts, then removes it here. */
  async endPairing(): Promise<void> {
    const profile = await this.requireDevice();
    const pair = profile.pair;
    if (!pair) throw new Error(MSG_SET_UP_DEVICE);
    await withLock(
      archiveLock(pair, profile.account),
      async () => {
        await this.relay.call('leave', { pair }, profile.device);
        await this.removeLocally(profile);
      },
      this.locks,
    );
    writeChangeSignal(this.store);
  }

  /** Removes a pair from this computer: the partner's records, its queued messages, the profile and the archive copy. */
  async removeLocally(profile: PairProfile): Promise<void> {
    const relay = this.relayOrigin();
    const pair = profile.pair;
    const key = profileKey(relay, profile.account);
    if (pair) removePairRecords(this.store, relay, profile.account, pair);
    const scope = pair ? scopeOf(relay, profile.account, pair) : null;
    await this.profiles.db.run([PROFILES, ROWS, SYNC], 'readwrite', async (tx) => {
      const profiles = tx.objectStore(PROFILES);
      const now = readStoredProfile(await requested(profiles.get(key)));
      if (now && now.pair === pair) await requested(profiles.delete(key));
      if (scope) {
        await requested(tx.objectStore(ROWS).delete(IDBKeyRange.bound([scope], [scope, []])));
        await requested(tx.objectStore(SYNC).delete(scope));
      }
    });
    if (scope) this.archive.forget(scope);
  }
}

let pageOne: CloudDevices | null = null;

/** This page's devices: its account, its cloud database, and the host's sealing in the desktop program. */
export function pageDevices(): CloudDevices {
  const db = pageCloudDb();
  if (!db) throw new Error(MSG_SET_UP_DEVICE);
  const bridge = hostBridge();
  pageOne ??= new CloudDevices({ account: pageAccount(), db, secrets: bridge ? hostLocalSecret(bridge) : null, store: pageStorage() });
  return pageOne;
}
