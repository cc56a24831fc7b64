// Reads a backup file as it streams in: the top-level members one by one,
// and the entries of its `data` list one at a time, each parsed on its
// own, so a file of hundreds of megabytes never becomes one string. It
// tells a file cut short from one damaged in the middle. DOM-free.

export const MSG_BACKUP_TRUNCATED = 'This backup file is incomplete: it ends too early, perhaps cut short while it was saved or copied.';
export const MSG_BACKUP_DAMAGED = 'This backup file is damaged: it is not the file Pomu saved.';
/** The longest single value taken (the sealed pet data is far shorter). */
export const VALUE_LONGEST = 1_000_000;

export type BackupPart = { member: string; value: unknown } | { entry: unknown; index: number } | { dataStart: true };

const WS = new Set([' ', '\t', '\n', '\r']);

/** Where a JSON value starting at `from` ends (exclusive) in `s`, or -1 when `s` ends first. Only brackets and strings are tracked; JSON.parse checks the rest. */
function valueEnd(s: string, from: number): number {
  const c = s[from];
  if (c === '"') {
    for (let i = from + 1; i < s.length; i++) {
      const ch = s.charCodeAt(i);
      if (ch === 92) i++;
      else if (ch === 34) return i + 1;
    }
    return -1;
  }
  if (c === '{' || c === '[') {
    let depth = 0;
    for (let i = from; i < s.length; i++) {
      const ch = s.charCodeAt(i);
      if (ch === 34) {
        const e = valueEnd(s, i);
        if (e < 0) return -1;
        i = e - 1;
      } else if (ch === 123 || ch === 91) depth++;
      else if (ch === 125 || ch === 93) {
        if (--depth === 0) return i + 1;
      }
    }
    return -1;
  }
  for (let i = from; i < s.length; i++) if (',}]'.includes(s[i]!) || WS.has(s[i]!)) return i;
  return -1;
}

/** The parts of a backup file given as text chunks. */
export async function* readBackup(chunks: AsyncIterable<string>): AsyncGenerator<BackupPart> {
  const it = chunks[Symbol.asyncIterator]();
  let buf = '';
  let pos = 0;
  let ended = false;
  const more = async (): Promise<boolean> => {
    if (ended) return false;
    const r = await it.next();
    if (r.done) {
      ended = true;
      return false;
    }
    buf = buf.slice(pos) + r.value;
    pos = 0;
    return true;
  };
  const peek = async (): Promise<string> => {
    for (;;) {
      while (pos < buf.length && WS.has(buf[pos]!)) pos++;
      if (pos < buf.length) return buf[pos]!;
      if (!(await more())) throw new Error(MSG_BACKUP_TRUNCATED);
    }
  };
  const expect = async (chars: string): Promise<string> => {
    const c = await peek();
    if (!chars.includes(c)) throw new Error(MSG_BACKUP_DAMAGED);
    pos++;
    return c;
  };
  const value = async (): Promise<unknown> => {
    await peek();
    for (;;) {
      const end = valueEnd(buf, pos);
      if (end >= 0) {
        const text = buf.slice(pos, end);
        pos = end;
        try {
          return JSON.parse(text);
        } catch {
          throw new Error(MSG_BACKUP_DAMAGED);
        }
      }
      if (buf.length - pos > VALUE_LONGEST) throw new Error(MSG_BACKUP_DAMAGED);
      if (!(await more())) {
        // A number at the very end has no delimiter after it; anything else was cut short.
        throw new Error(MSG_BACKUP_TRUNCATED);
      }
    }
  };

  await expect('{');
  if ((await peek()) === '}') {
    pos++;
  } else {
    for (;;) {
      if ((await peek()) !== '"') throw new Error(MSG_BACKUP_DAMAGED);
      const name = await value();
      await expect(':');
      if (name === 'data' && (await peek()) === '[') {
        pos++;
        yield { dataStart: true };
        let index = 0;
        if ((await peek()) === ']') pos++;
        else {
          for (;;) {
            yield { entry: await value(), index: index++ };
            if ((await expect(',]')) === ']') break;
          }
        }
      } else {
        yield { member: name as string, value: await value() };
      }
      if ((await expect(',}')) === '}') break;
    }
  }
  for (;;) {
    while (pos < buf.length && WS.has(buf[pos]!)) pos++;
    if (pos < buf.length) throw new Error(MSG_BACKUP_DAMAGED);
    if (!(await more())) return;
  }
}

/** A blob's text in chunks, decoded strictly as UTF-8. */
export async function* blobChunks(blob: Blob, chunkBytes = 1 << 18): AsyncGenerator<string> {
  const dec = new TextDecoder('utf-8', { fatal: true });
  try {
    for (let at = 0; at < blob.size; at += chunkBytes) {
      const bytes = new Uint8Array(await blob.slice(at, at + chunkBytes).arrayBuffer());
      yield dec.decode(bytes, { stream: true });
    }
    const rest = dec.decode();
    if (rest) yield rest;
  } catch (e) {
    if (e instanceof TypeError) throw new Error(MSG_BACKUP_DAMAGED);
    throw e;
  }
}
