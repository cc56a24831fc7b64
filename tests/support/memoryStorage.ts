import type { StorageLike } from '../../pages/shared';

/** How a MemoryStorage misbehaves. */
export interface MemoryStorageOptions {
  /** Every call throws, as with storage disabled by policy. */
  failing?: boolean;
  /** Writes that would take the stored text beyond this many UTF-16 code units throw a quota error. */
  quota?: number;
}

function quotaError(): Error {
  const e = new Error('The quota has been exceeded.');
  e.name = 'QuotaExceededError';
  return e;
}

function securityError(): Error {
  const e = new Error('The operation is insecure.');
  e.name = 'SecurityError';
  return e;
}

/**
 * Local storage in memory, a full `Storage` so it can also stand in for
 * `localStorage`. It can be made to throw on every call (`failing`) or to be
 * full (`quota`, or `fill()`), and it counts writes.
 */
export class MemoryStorage implements Storage, StorageLike {
  readonly map = new Map<string, string>();
  failing: boolean;
  quota: number;
  writes = 0;

  constructor(initial: Record<string, string> = {}, options: MemoryStorageOptions = {}) {
    for (const [k, v] of Object.entries(initial)) this.map.set(k, v);
    this.failing = options.failing ?? false;
    this.quota = options.quota ?? Infinity;
  }

  private check(): void {
    if (this.failing) throw securityError();
  }

  /** Code units in use (keys and values), as browsers count toward the quota. */
  used(): number {
    let n = 0;
    for (const [k, v] of this.map) n += k.length + v.length;
    return n;
  }

  /** Makes the store full: every write that adds anything throws. */
  fill(): void {
    this.quota = this.used();
  }

  get length(): number {
    this.check();
    return this.map.size;
  }

  key(index: number): string | null {
    this.check();
    return [...this.map.keys()][index] ?? null;
  }

  getItem(key: string): string | null {
    this.check();
    return this.map.get(String(key)) ?? null;
  }

  setItem(key: string, value: string): void {
    this.check();
    const k = String(key);
    const v = String(value);
    const before = this.map.get(k);
    const grow = k.length + v.length - (before === undefined ? 0 : k.length + before.length);
    if (grow > 0 && this.used() + grow > this.quota) throw quotaError();
    this.map.set(k, v);
    this.writes++;
  }

  removeItem(key: string): void {
    this.check();
    this.map.delete(String(key));
  }

  clear(): void {
    this.check();
    this.map.clear();
  }

  /** The stored text of every key, for assertions. */
  snapshot(): Record<string, string> {
    return Object.fromEntries(this.map);
  }
}
