// Pair recovery codes: the relay keeps the pair's root sealed under a code
// the owner writes down, and releases it to a registered device of either
// account that proves it knows the code.
import { MSG_SET_UP_DEVICE, type CloudDevices, type PairProfile } from '../devices';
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
    const profile = await devices.requireDevice();
    if (!profile.pair) throw new Error(MSG_SET_UP_DEVICE);
    const answer = await devices.relay.call('recover', { proof: await recoveryProof(secret, profile.pair) }, profile.device);
    return await devices.finishApproval(await recoveryUnwrap(secret, answer.cipher, profile.pair));
  } finally {
    secret.fill(0);
  }
}
