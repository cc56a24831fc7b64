/**
 * A number from a number or from numeric text ("0.7", " 12 "); null for
 * anything else, non-finite results included (missing, null, "", booleans, lists).
 */
export function toNumber(input: unknown): number | null {
  let n: number;
  if (typeof input === 'number') n = input;
  else if (typeof input === 'string' && input.trim() !== '') n = Number(input);
  else return null;
  return Number.isFinite(n) ? n : null;
}

/** True for a non-null object that is not an array. */
export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** A deep copy through JSON; members JSON cannot hold are dropped. */
export function deepClone<T>(v: T): T {
  if (v === undefined) return v;
  return JSON.parse(JSON.stringify(v)) as T;
}

/**
 * An empty record with no prototype, for anything keyed by outside text: a key
 * such as "__proto__" or "constructor" is then an ordinary key, and JSON keeps
 * it as one.
 */
export function emptyRecord<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>;
}
