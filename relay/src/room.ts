// Legacy rooms: one object per room id, one socket per side ("a" or "b").
// Messages are sealed by the two sides with a key the relay never sees; the
// relay holds those asked to be held (`q` 1) for an absent side.
import { DurableObject } from 'cloudflare:workers';
import { limits, ratePerMinute } from './limits';
import type { Settings } from './env';

type Side = 'a' | 'b';

interface Tag {
  side: Side;
  ack: boolean;
}

interface Held {
  n: number;
  id: string | null;
  b: string;
}

const deliveryId = /^[0-9a-f]{16}$/;
const body = /^[A-Za-z0-9_-]+$/;
const kinds = new Set(['msg', 'got', 'pending', 'wipe']);

type Read = { f: Record<string, unknown>; id: string | null } | { error: 'invalid_frame' | 'unknown_frame' };

// A frame the room takes, or the error it answers.
function readFrame(message: string | ArrayBuffer): Read {
  let frame: unknown = null;
  if (typeof message === 'string' && message.length <= limits.socketFrame) {
    try {
      frame = JSON.parse(message);
    } catch {
      frame = null;
    }
  }
  if (typeof frame !== 'object' || frame === null || Array.isArray(frame)) return { error: 'invalid_frame' };
  const f = frame as Record<string, unknown>;
  const id = typeof f['id'] === 'string' && deliveryId.test(f['id']) ? f['id'] : null;
  if (f['id'] !== undefined && id === null) return { error: 'invalid_frame' };
  if (f['t'] === 'msg') {
    const b = f['b'];
    const q = f['q'];
    if (typeof b !== 'string' || b.length < 38 || b.length > limits.roomBody || !body.test(b) || (q !== 0 && q !== 1 && q !== undefined)) {
      return { error: 'invalid_frame' };
    }
  }
  if (typeof f['t'] !== 'string' || !kinds.has(f['t'])) return { error: 'unknown_frame' };
  return { f, id };
}

export class RoomObject extends DurableObject<Settings> {
  private readonly sql: SqlStorage;
  private readonly framesPerMinute: number;

  constructor(ctx: DurableObjectState, env: Settings) {
    super(ctx, env);
    this.sql = ctx.storage.sql;
    this.framesPerMinute = ratePerMinute(env.ROOM_FRAMES_PER_MINUTE, limits.roomFramesPerMinute);
    this.sql.exec(
      `CREATE TABLE IF NOT EXISTS held (n INTEGER PRIMARY KEY, side TEXT NOT NULL, id TEXT, b TEXT NOT NULL, at INTEGER NOT NULL);
       CREATE TABLE IF NOT EXISTS rate (side TEXT PRIMARY KEY, start INTEGER NOT NULL, frames INTEGER NOT NULL, junk INTEGER NOT NULL);`,
    );
    ctx.setWebSocketAutoResponse(new WebSocketRequestResponsePair('ping', 'pong'));
  }

  private open(side?: Side): WebSocket[] {
    return this.ctx.getWebSockets(side).filter((ws) => ws.readyState === WebSocket.OPEN);
  }

  private static tag(ws: WebSocket): Tag {
    return ws.deserializeAttachment() as Tag;
  }

  private static send(ws: WebSocket, frame: object): void {
    try {
      ws.send(JSON.stringify(frame));
    } catch {
      // Closing; the close handler tidies up.
    }
  }

  override async fetch(request: Request): Promise<Response> {
    const url = new URL(request.url);
    const side = url.searchParams.get('side') as Side;
    const ack = url.searchParams.get('delivery') === 'ack';
    const pair = new WebSocketPair();
    const [client, server] = [pair[0], pair[1]];
    // A newer connection of the same side replaces the older one.
    for (const old of this.ctx.getWebSockets(side)) {
      try {
        old.close(4000, 'replaced');
      } catch {
        // Already closed.
      }
    }
    this.ctx.acceptWebSocket(server, [side]);
    server.serializeAttachment({ side, ack } satisfies Tag);
    this.sql.exec('DELETE FROM held WHERE at < ?', Date.now() - limits.roomHeldMs);
    const other = this.open(side === 'a' ? 'b' : 'a');
    RoomObject.send(server, { t: 'peer', on: other.length > 0, ack });
    for (const ws of other) RoomObject.send(ws, { t: 'peer', on: true, ack: RoomObject.tag(ws).ack });
    this.offer(server);
    return new Response(null, { status: 101, webSocket: client });
  }

  // Sends what is held for the socket's side. A receiver that does not
  // acknowledge gets each message once; an acknowledging one until "got".
  private offer(ws: WebSocket): void {
    const { side, ack } = RoomObject.tag(ws);
    const rows = this.sql.exec('SELECT n, id, b FROM held WHERE side = ? ORDER BY n', side).toArray() as unknown as Held[];
    for (const row of rows) {
      RoomObject.send(ws, row.id ? { t: 'msg', b: row.b, id: row.id } : { t: 'msg', b: row.b });
      if (!ack || !row.id) this.sql.exec('DELETE FROM held WHERE n = ?', row.n);
    }
  }

  // Counts a frame of the side in the current minute. A side is the only
  // identity a room's client has, so the count is kept per side, in storage:
  // a reconnect, which replaces the side's socket, does not start it over.
  private tally(side: Side, junk: boolean): { frames: number; junk: number } {
    const now = Date.now();
    const row = this.sql.exec('SELECT start, frames, junk FROM rate WHERE side = ?', side).toArray()[0] as
      | { start: number; frames: number; junk: number }
      | undefined;
    const fresh = !row || now - row.start >= 60_000;
    const count = {
      start: fresh ? now : row.start,
      frames: (fresh ? 0 : row.frames) + 1,
      junk: (fresh ? 0 : row.junk) + (junk ? 1 : 0),
    };
    this.sql.exec('INSERT OR REPLACE INTO rate (side, start, frames, junk) VALUES (?, ?, ?, ?)', side, count.start, count.frames, count.junk);
    return count;
  }

  override async webSocketMessage(ws: WebSocket, message: string | ArrayBuffer): Promise<void> {
    const { side, ack } = RoomObject.tag(ws);
    const read = readFrame(message);
    const count = this.tally(side, 'error' in read);
    if ('error' in read) {
      // A client that keeps sending what the relay does not take is closed.
      if (count.junk > limits.socketJunkPerMinute) {
        try {
          ws.close(1008, 'too many invalid frames');
        } catch {
          // Already closed.
        }
        return;
      }
      RoomObject.send(ws, { t: 'error', error: read.error });
      return;
    }
    const { f, id } = read;
    const to: Side = side === 'a' ? 'b' : 'a';
    const limited = count.frames > this.framesPerMinute;

    switch (f['t']) {
      case 'msg': {
        const b = f['b'] as string;
        const q = f['q'];
        if (limited) {
          if (id) RoomObject.send(ws, { t: 'full', id });
          return;
        }
        const receivers = this.open(to);
        if (q === 1) {
          const heldRow = id === null ? null : this.sql.exec('SELECT n FROM held WHERE side = ? AND id = ?', to, id).toArray()[0];
          let n = heldRow ? (heldRow['n'] as number) : null;
          if (n === null) {
            const count = this.sql.exec('SELECT COUNT(*) AS c FROM held WHERE side = ?', to).one()['c'] as number;
            if (count >= limits.roomHeld) {
              if (id) RoomObject.send(ws, { t: 'full', id });
              return;
            }
            n = this.sql.exec('INSERT INTO held (side, id, b, at) VALUES (?, ?, ?, ?) RETURNING n', to, id, b, Date.now()).one()['n'] as number;
          }
          if (ack && id) RoomObject.send(ws, { t: 'stored', id });
          for (const r of receivers) RoomObject.send(r, id ? { t: 'msg', b, id } : { t: 'msg', b });
          // Only an acknowledging receiver makes the held copy wait for "got".
          if (receivers.length > 0 && (!id || receivers.every((r) => !RoomObject.tag(r).ack))) {
            this.sql.exec('DELETE FROM held WHERE n = ?', n);
          }
        } else {
          for (const r of receivers) RoomObject.send(r, id ? { t: 'msg', b, id } : { t: 'msg', b });
        }
        return;
      }
      case 'got':
        if (id) this.sql.exec('DELETE FROM held WHERE side = ? AND id = ?', side, id);
        return;
      case 'pending':
        if (!limited) this.offer(ws);
        return;
      case 'wipe':
        this.sql.exec('DELETE FROM held');
        return;
    }
  }

  override async webSocketClose(ws: WebSocket, code: number, reason: string): Promise<void> {
    try {
      ws.close(code === 1005 || code === 1006 ? 1000 : code, reason);
    } catch {
      // Already closed.
    }
    this.left(ws);
  }

  override async webSocketError(ws: WebSocket): Promise<void> {
    this.left(ws);
  }

  private left(ws: WebSocket): void {
    const { side } = RoomObject.tag(ws);
    if (this.open(side).some((s) => s !== ws)) return;
    for (const other of this.open(side === 'a' ? 'b' : 'a')) RoomObject.send(other, { t: 'away' });
  }
}
