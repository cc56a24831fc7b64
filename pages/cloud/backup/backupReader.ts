// Reads a backup file as it streams in: the top-level members one by one,
// and the entries of its `data` list one at a time, each decoded and parsed
// on its own. The file stays bytes (outside the script heap) until a value
// is taken, so a file of hundreds of megabytes never becomes one string. It
// tells a file cut short from one damaged in the middle. DOM-free.

export const MSG_BACKUP_TRUNCATED = 'This backup file is incomplete: it ends too early, perhaps cut short while it was saved or copied.';
export const MSG_BACKUP_DAMAGED = 'This backup file is damaged: it is not the file Pomu saved.';
/** The longest single value taken (the sealed pet data is far shorter). */
export const VALUE_LONGEST = 1_000_000;

export type BackupPart = { member: string; value: unknown } | { entry: unknown; index: number } | { dataStart: true };

const isSpace = (c: number): boolean => c === 32 || c === 9 || c === 10 || c === 13;
const QUOTE = 34;
const BACKSLASH = 92;

/** Where a JSON value starting at `from` ends (exclusive) in `s`, or -1 when `s` ends first. Only brackets and strings are tracked; JSON.parse checks the rest. */
function valueEnd(s: Uint8Array, from: number, to: number): number {
  const c = s[from];
  if (c === QUOTE) {
    for (let i = from + 1; i < to; i++) {
      const ch = s[i];
      if (ch === BACKSLASH) i++;
      else if (ch === QUOTE) return i + 1;
    }
    return -1;
  }
  if (c === 123 || c === 91) {
    let depth = 0;
    for (let i = from; i < to; i++) {
      const ch = s[i]!;
      if (ch === QUOTE) {
        const e = valueEnd(s, i, to);
        if (e < 0) return -1;
        i = e - 1;
      } else if (ch === 123 || ch === 91) depth++;
      else if (ch === 125 || ch === 93) {
        if (--depth === 0) return i + 1;
      }
    }
    return -1;
  }
  for (let i = from; i < to; i++) {
    const ch = s[i]!;
    if (ch === 44 || ch === 125 || ch === 93 || isSpace(ch)) return i;
  }
  return -1;
}

type Step = 'open' | 'firstKey' | 'key' | 'colon' | 'member' | 'afterMember' | 'firstEntry' | 'entry' | 'afterEntry' | 'done';

/**
 * Reads a backup file's text as it is fed in, chunk by chunk, and hands out
 * the parts complete so far. Synchronous, so a file of many small entries
 * costs no promise per entry.
 */
export class BackupScanner {
  private buf: Uint8Array<ArrayBuffer> = new Uint8Array(0);
  private pos = 0;
  private len = 0;
  private readonly dec = new TextDecoder('utf-8', { fatal: true });
  private step: Step = 'open';
  private name = '';
  private index = 0;
  private ended = false;

  feed(bytes: Uint8Array<ArrayBuffer>): void {
    const rest = this.len - this.pos;
    if (rest === 0) {
      this.buf = bytes;
    } else {
      const joined = new Uint8Array(rest + bytes.length);
      joined.set(this.buf.subarray(this.pos, this.len));
      joined.set(bytes, rest);
      this.buf = joined;
    }
    this.pos = 0;
    this.len = this.buf.length;
  }

  /** No more text comes: the file must be complete. */
  end(): void {
    this.ended = true;
  }

  /** Skips spaces; the next character, or null when the text so far is used up. */
  private next(): string | null {
    const s = this.buf;
    while (this.pos < this.len && isSpace(s[this.pos]!)) this.pos++;
    if (this.pos < this.len) return String.fromCharCode(s[this.pos]!);
    if (this.ended && this.step !== 'done') throw new Error(MSG_BACKUP_TRUNCATED);
    return null;
  }

  /** The JSON value at the position, or undefined when it is not all here yet. */
  private value(): { v: unknown } | undefined {
    const end = valueEnd(this.buf, this.pos, this.len);
    if (end < 0) {
      if (this.len - this.pos > VALUE_LONGEST) throw new Error(MSG_BACKUP_DAMAGED);
      if (this.ended) throw new Error(MSG_BACKUP_TRUNCATED);
      return undefined;
    }
    const bytes = this.buf.subarray(this.pos, end);
    this.pos = end;
    try {
      return { v: JSON.parse(this.dec.decode(bytes)) };
    } catch {
      throw new Error(MSG_BACKUP_DAMAGED);
    }
  }

  private take(chars: string): string {
    const c = String.fromCharCode(this.buf[this.pos]!);
    if (!chars.includes(c)) throw new Error(MSG_BACKUP_DAMAGED);
    this.pos++;
    return c;
  }

  /** The parts that are complete in the text fed so far. */
  parts(): BackupPart[] {
    const out: BackupPart[] = [];
    for (;;) {
      const c = this.next();
      if (c === null) return out;
      switch (this.step) {
        case 'open':
          this.take('{');
          this.step = 'firstKey';
          break;
        case 'firstKey':
        case 'key': {
          if (this.step === 'firstKey' && c === '}') {
            this.pos++;
            this.step = 'done';
            break;
          }
          if (c !== '"') throw new Error(MSG_BACKUP_DAMAGED);
          const v = this.value();
          if (!v) return out;
          this.name = v.v as string;
          this.step = 'colon';
          break;
        }
        case 'colon':
          this.take(':');
          this.step = 'member';
          break;
        case 'member': {
          if (this.name === 'data' && c === '[') {
            this.pos++;
            this.index = 0;
            out.push({ dataStart: true });
            this.step = 'firstEntry';
            break;
          }
          const v = this.value();
          if (!v) return out;
          out.push({ member: this.name, value: v.v });
          this.step = 'afterMember';
          break;
        }
        case 'afterMember':
          this.step = this.take(',}') === ',' ? 'key' : 'done';
          break;
        case 'firstEntry':
        case 'entry': {
          if (this.step === 'firstEntry' && c === ']') {
            this.pos++;
            this.step = 'afterMember';
            break;
          }
          const v = this.value();
          if (!v) return out;
          out.push({ entry: v.v, index: this.index++ });
          this.step = 'afterEntry';
          break;
        }
        case 'afterEntry':
          this.step = this.take(',]') === ',' ? 'entry' : 'afterMember';
          break;
        case 'done':
          throw new Error(MSG_BACKUP_DAMAGED);
      }
    }
  }
}

/** The parts of a backup file given as byte chunks: per chunk, the parts it completes. */
export async function* readBackup(chunks: AsyncIterable<Uint8Array<ArrayBuffer>>): AsyncGenerator<BackupPart[]> {
  const scanner = new BackupScanner();
  for await (const chunk of chunks) {
    scanner.feed(chunk);
    yield scanner.parts();
  }
  scanner.end();
  yield scanner.parts();
}

/** A blob's bytes in chunks. */
export async function* blobChunks(blob: Blob, chunkBytes = 1 << 18): AsyncGenerator<Uint8Array<ArrayBuffer>> {
  for (let at = 0; at < blob.size; at += chunkBytes) yield new Uint8Array(await blob.slice(at, at + chunkBytes).arrayBuffer());
}
