// Pair recovery codes: the relay keeps the pair's root sealed under a code
// the owner writes down, and releases it to a registered device of either
// account that proves it knows the code.
import { MSG_SET_UP_DEVICE, writeChangeSignal, writeProfilePointer, type CloudDevices, type PairProfile } from '../devices';
import { readRecoveryCode, recoveryProof, recoveryUnwrap, recoveryWrap } from './recoveryCode';

/** Sets `code` as the pair's recovery code at the relay (the Connect page showed it first). */
export async function setPairRecoveryCode(devices: CloudDevices, code: string): Promise<void> {
  const profile = await devices.requireDevice();
  if (!profile.trusted || !profile.root || !profile.pair) throw new Error(MSG_SET_UP_DEVICE);
  const secret = readRecoveryCode(code);
  try {
    const [proof, cipher] = await Promise.all([recoveryProof(secret, profile.pair), recoveryWrap(secret, profile.root, profile.pair)]);
    await devices.relay.call('recovery-set', { proof, cipher }, profile.device);
  } finally {
    secret.fill(0);
  }
}

/**
 * Joins this computer to the account's pair with the pair recovery code:
 * registers a device, proves the code, opens the root the relay kept and
 * activates the device. The archive is restored by the Connect page's
 * refresh that follows, as after an approval.
 */
export async function recoverWithCode(devices: CloudDevices, code: string): Promise<PairProfile> {
  const secret = readRecoveryCode(code);
  try {
    const state = await devices.connectionState();
    if (!state.local?.device || state.local.pair !== state.remote.pair || !state.remote.deviceState) await devices.registerDevice(state);
    let profile = await devices.requireDevice();
    if (!profile.pair) throw new Error(MSG_SET_UP_DEVICE);
    const answer = await devices.relay.call('recover', { proof: await recoveryProof(secret, profile.pair) }, profile.device);
    profile = { ...profile, root: await recoveryUnwrap(secret, answer.cipher, profile.pair) };
    return await activateRecovered(devices, profile);
  } finally {
    secret.fill(0);
  }
}

/** Activation of a device that holds the root, as after an approval (for the "recovering" state). */
async function activateRecovered(devices: CloudDevices, held: PairProfile): Promise<PairProfile> {
  const st = await devices.relay.call('status', {}, held.device!);
  let p: PairProfile = { ...held, pair: st.pair, role: st.role, connected: st.peers === undefined ? held.connected !== false : st.peers.length === 2 };
  const key = devices.keyOf(p.account);
  await devices.profiles.save(key, p);
  if (st.deviceState !== 'trusted') await devices.relay.call('activate', {}, p.device!);
  p = { ...p, trusted: true };
  await devices.profiles.save(key, p);
  writeProfilePointer(devices.account.service.store, devices.account.service.require().relay, p);
  writeChangeSignal(devices.account.service.store);
  return p;
}
