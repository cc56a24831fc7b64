// One computer in a browser page (loaded by tests and benchmarks with the
// page harness): the page's own local storage, IndexedDB and Web Crypto, a
// session from the auth stand-in's tokens, and the devices of a plain browser.
import { CloudAccount, CloudDevices, RELEASE_CLOUD_BUILD, loadEffectiveService, pageCloudDb } from '../index';

let current: { account: CloudAccount; devices: CloudDevices } | null = null;

/** Sets the service and signs in with `tokens` (a token response of the stand-in). */
export async function signIn(service: string, tokens: unknown, email: string): Promise<void> {
  localStorage.setItem('nibbo.cloud.service', service);
  const account = new CloudAccount({ service: loadEffectiveService({ ...RELEASE_CLOUD_BUILD, loopback: true }, localStorage) });
  await account.storeTokens(tokens, email);
  current = { account, devices: new CloudDevices({ account, db: pageCloudDb()!, secrets: null, store: localStorage }) };
}

export function devices(): CloudDevices {
  if (!current) throw new Error('signIn first');
  return current.devices;
}
