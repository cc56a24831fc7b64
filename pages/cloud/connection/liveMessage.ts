// Sending a partner message as a live message: sealed like an archive event
// but never stored, it reaches the partner only while the partner is online.
// A durable event is stored as a row for the next sync run instead. DOM-free.
import { writeChangeSignal } from '../devices';
import { activePointer, type CloudParts } from './syncLoop';

/**
 * Sends `message` for the active pair: the relay's word on whether the
 * partner was online (false: the message is lost), true for a durable
 * event (stored, the loop is signalled) or when the active pair changed
 * meanwhile, false when nothing could be made or sent.
 */
export async function sendLiveMessage(parts: CloudParts, message: unknown, durable: boolean): Promise<boolean> {
  const { devices, archive, store } = parts;
  const pointer = activePointer(parts);
  if (!pointer) return false;
  const profile = await devices.profile();
  if (!profile?.device || profile.account !== pointer.account || profile.pair !== pointer.pair) return false;
  const event = await archive.createEvent(profile, message, durable);
  if (!event) return false;
  if (event.durable) {
    writeChangeSignal(store);
    return true;
  }
  if (activePointer(parts)?.account !== pointer.account) return true;
  const answer = await devices.relay.call('live', { id: event.id, cipher: event.cipher }, profile.device);
  return answer.peer;
}
