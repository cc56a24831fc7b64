// What the cloud pair's socket speaks: its address (a one-use ticket in the
// subprotocols) and the frames the relay sends on it. DOM-free.
import { isPlainObject } from '../../shared';

export const SOCKET_PROTOCOL = 'nibbo-v2';
/** Longer socket texts are ignored unread. */
export const SOCKET_TEXT_MAX = 8000;
/** A live message is taken only this close to its own time, either way. */
export const LIVE_WINDOW_MS = 60_000;
/** The relay closes with this code when the device was revoked or the pair ended. */
export const CLOSE_CHECK_STATUS = 4003;

/** The socket URL of a relay origin ("https://relay" → "wss://relay/v2/socket"). */
export const socketUrl = (relayOrigin: string): string => `${relayOrigin.replace(/^http/, 'ws')}/v2/socket`;

export const socketProtocols = (ticket: string): string[] => [SOCKET_PROTOCOL, ticket];

export interface LiveFrame {
  id: string;
  actor: string;
  cipher: string;
}

/** What one socket text says; null when it is too long or not a JSON object. */
export interface SocketFrame {
  peer?: boolean;
  update?: true;
  live?: LiveFrame;
}

export function readSocketText(text: string): SocketFrame | null {
  if (text.length > SOCKET_TEXT_MAX) return null;
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(v)) return null;
  const frame: SocketFrame = {};
  if (typeof v.peer === 'boolean') frame.peer = v.peer;
  if (v.update === true) frame.update = true;
  const live = v.live;
  if (isPlainObject(live) && typeof live.id === 'string' && typeof live.actor === 'string' && typeof live.cipher === 'string') {
    frame.live = { id: live.id, actor: live.actor, cipher: live.cipher };
  }
  return frame;
}

/** Whether a live message dated `at` is still (or already) to be taken at `now`. */
export const liveInTime = (at: number, now: number): boolean => Math.abs(now - at) <= LIVE_WINDOW_MS;
