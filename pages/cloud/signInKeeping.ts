// DOM-free. What the sign-in page tells the owner about where a sign-in is
// kept. In the desktop program without a Secret Service the host's key lies
// in the profile folder beside the sealed sign-in, so whoever copies the
// folder could use the account; a sign-in then lasts for the running program
// unless the owner chooses to keep it on this computer.
import type { RefreshSealer } from './refreshSeal';

export const MSG_NO_SECRET_SERVICE =
  'This computer has no keyring (Secret Service) to lock away your sign-in. Pomu keeps it only while it runs, so you sign in again after Pomu restarts.';
export const LABEL_KEEP_SIGN_IN = 'Keep me signed in on this computer';
export const MSG_KEEP_SIGN_IN_RISK = 'Anyone who copies your Pomu folder could then use your account.';

/** Whether the sign-in page offers the choice: only where a sealer without a Secret Service keeps sign-ins. */
export async function offersKeepChoice(sealer: RefreshSealer | null): Promise<boolean> {
  if (!sealer) return false;
  try {
    return !(await sealer.secretService());
  } catch {
    // A host that cannot say keeps sign-ins for the run: say so.
    return true;
  }
}
