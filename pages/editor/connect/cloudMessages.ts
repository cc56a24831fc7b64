// The texts the Connect page shows for cloud errors: one table by error
// code; an unknown code shows itself, a plain error its own message.
import { isCloudError } from '../../cloud';

export const CLOUD_MESSAGES: Readonly<Record<string, string>> = {
  service_changed: 'Service settings changed. Reopen Connect and try again.',
  recent_mfa_required: 'Verify your authenticator again to continue.',
  sign_in_required: 'Sign in again to continue.',
  device_required: 'This device needs approval before it can access the archive.',
  invalid_recovery: 'That recovery code could not unlock this pair.',
  invitation_unavailable: 'Use a fresh invitation and sign in with the email it was made for.',
  archive_full: 'The cloud archive is full. Export a copy to keep your history.',
  leave_unavailable: 'Use a trusted computer to end this pairing.',
  leave_retry: 'The relay could not finish closing the pair. Try again.',
  local_storage_unavailable: 'Pomu could not save this change locally. Check available disk space.',
  sync_unavailable: 'Sync is unavailable. Pomu will retry.',
  snapshot_unavailable: 'Pomu could not back up pet settings. Shared history can still sync.',
  too_many_requests: 'Too many requests. Wait a minute, then try again.',
  invalid_recipient: 'Enter your partner’s sign-in email address.',
  connection_unavailable: 'That request is no longer available. Ask your partner to send a new one.',
  pair_already_connected: 'This account is already connected to its partner.',
  not_found: 'The cloud service needs the Pomu connection update. Update the relay, then try again.',
};

export const MSG_SOMETHING_WRONG = 'Something went wrong. Try again.';

/** The status text for a failure of a cloud action. */
export function cloudErrorText(e: unknown): string {
  if (isCloudError(e)) return CLOUD_MESSAGES[e.code] ?? e.code;
  return e instanceof Error && e.message ? e.message : MSG_SOMETHING_WRONG;
}
