// Taking a setup in and handing the effective one on: a chosen file or pasted
// text goes through parse, service test and save; the current service leaves
// as a downloaded setup file or a setup code on the clipboard.
import { offerDownload, type DownloadOutcome } from '../shared';
import type { CloudBuild } from './build';
import type { LockManagerLike } from './locks';
import { saveSettings, type EffectiveService } from './service';
import {
  MSG_FILE_TOO_LARGE,
  SETUP_FILE_NAME,
  SETUP_FILE_TYPE,
  SETUP_MAX,
  parseSetup,
  setupCode,
  setupFileText,
  validateSettings,
  type ServiceSettings,
} from './serviceSettings';
import { testService, type ServiceTestOptions, type SignInMethods } from './serviceTest';

export const MSG_CODE_COPIED = 'Setup code copied.';
export const MSG_CLIPBOARD_UNAVAILABLE = 'Clipboard unavailable. Use Save setup file.';

export interface UseSetupOptions extends ServiceTestOptions {
  locks?: LockManagerLike | null;
}

/** A chosen setup file's text; files over 6000 bytes are refused unread. */
export async function readSetupFile(file: Blob): Promise<string> {
  if (file.size > SETUP_MAX) throw new Error(MSG_FILE_TOO_LARGE);
  return file.text();
}

/**
 * Tests and saves a service: `input` is settings typed into fields (an
 * object) or a setup file's text or code (a string). The caller reloads its
 * page once this resolves.
 */
export async function useSetup(input: unknown, service: EffectiveService, options: UseSetupOptions = {}): Promise<SignInMethods> {
  const settings: ServiceSettings = typeof input === 'string' ? parseSetup(input, service.build) : validateSettings(input, service.build);
  const methods = await testService(settings, options);
  await saveSettings(settings, service, options.locks);
  return methods;
}

/** Offers the setup file as a download; resolves as `offerDownload` does. */
export function offerSetupFile(settings: ServiceSettings, build: CloudBuild, doc: Document = document): Promise<DownloadOutcome | null> {
  return offerDownload(new Blob([setupFileText(settings, build)], { type: SETUP_FILE_TYPE }), SETUP_FILE_NAME, doc);
}

/** Puts the setup code on the clipboard; answers the text to show either way. */
export async function copySetupCode(
  settings: ServiceSettings,
  build: CloudBuild,
  clipboard: Pick<Clipboard, 'writeText'> | undefined = globalThis.navigator?.clipboard,
): Promise<string> {
  const code = setupCode(settings, build);
  try {
    if (!clipboard) throw new Error('no clipboard');
    await clipboard.writeText(code);
    return MSG_CODE_COPIED;
  } catch {
    return MSG_CLIPBOARD_UNAVAILABLE;
  }
}
