// A small checker of JSON values, shared by the relay and the pages (it has
// no dependencies, so both builds take it as it is). A shape reads an
// untrusted value and returns it typed, or throws a ShapeError that names
// where and which rule failed; TypeScript infers each shape's type.

export class ShapeError extends Error {
  constructor(
    /** Where the value broke its rule: member names and list positions, dotted ("events.3.id"), or "" for the whole value. */
    readonly where: string,
    /** The rule, as a phrase ("a lower-case UUID"). */
    readonly rule: string,
    /** Members an exact object does not take. */
    readonly unknown: readonly string[] = [],
  ) {
    super(unknown.length ? `Unknown field ${unknown.map((k) => `"${k}"`).join(', ')} in ${where || 'body'}.` : `Invalid ${where || 'body'}: ${rule}.`);
    this.name = 'ShapeError';
  }
}

export interface Shape<T> {
  /** The value checked (and, for texts that say so, trimmed or lower-cased); throws ShapeError. */
  read(value: unknown, where?: string): T;
}

/** A member that may be absent. */
export interface OptionalShape<T> extends Shape<T | undefined> {
  readonly optional: true;
}

export type Infer<S> = S extends Shape<infer T> ? T : never;

const at = (where: string, key: string | number) => (where ? `${where}.${key}` : String(key));

/* @__NO_SIDE_EFFECTS__ */
function shape<T>(read: (value: unknown, where: string) => T): Shape<T> {
  return { read: (value, where = '') => read(value, where) };
}

export interface TextRule {
  /** The rule's phrase in errors. */
  rule?: string;
  min?: number;
  max?: number;
  pattern?: RegExp;
  /** Applied before the checks, as the value is returned. */
  trim?: boolean;
  lower?: boolean;
}

/* @__NO_SIDE_EFFECTS__ */
export function text(r: TextRule = {}): Shape<string> {
  return shape((value, where) => {
    if (typeof value !== 'string') throw new ShapeError(where, 'expected a text');
    let v = value;
    if (r.trim) v = v.trim();
    if (r.lower) v = v.toLowerCase();
    const rule = r.rule ?? 'a text';
    if (r.min !== undefined && v.length < r.min) throw new ShapeError(where, rule);
    if (r.max !== undefined && v.length > r.max) throw new ShapeError(where, rule);
    if (r.pattern && !r.pattern.test(v)) throw new ShapeError(where, rule);
    return v;
  });
}

/** A whole number from `min` to `max`. */
/* @__NO_SIDE_EFFECTS__ */
export function integer(min = 0, max = Number.MAX_SAFE_INTEGER): Shape<number> {
  return shape((value, where) => {
    if (typeof value !== 'number' || !Number.isInteger(value) || value < min || value > max) {
      throw new ShapeError(where, `a whole number from ${min} to ${max}`);
    }
    return value;
  });
}

export const boolean: Shape<boolean> = /* @__PURE__ */ shape((value, where) => {
  if (typeof value !== 'boolean') throw new ShapeError(where, 'expected true or false');
  return value;
});

/** One of the given texts or values. */
/* @__NO_SIDE_EFFECTS__ */
export function oneOf<const V extends readonly (string | number | boolean | null)[]>(...values: V): Shape<V[number]> {
  return shape((value, where) => {
    if (!values.includes(value as V[number])) throw new ShapeError(where, `one of ${values.map((v) => JSON.stringify(v)).join(', ')}`);
    return value as V[number];
  });
}

/* @__NO_SIDE_EFFECTS__ */
export function nullable<T>(s: Shape<T>): Shape<T | null> {
  return shape((value, where) => (value === null ? null : s.read(value, where)));
}

/* @__NO_SIDE_EFFECTS__ */
export function optional<T>(s: Shape<T>): OptionalShape<T> {
  return { optional: true, read: (value, where = '') => (value === undefined ? undefined : s.read(value, where)) };
}

/* @__NO_SIDE_EFFECTS__ */
export function list<T>(item: Shape<T>, longest: number): Shape<T[]> {
  return shape((value, where) => {
    if (!Array.isArray(value)) throw new ShapeError(where, 'expected a list');
    if (value.length > longest) throw new ShapeError(where, `at most ${longest} entries`);
    return value.map((v, i) => item.read(v, at(where, i)));
  });
}

type Fields = Record<string, Shape<unknown>>;
type Flat<T> = { [K in keyof T]: T[K] } & {};
type RequiredKeys<F extends Fields> = { [K in keyof F]: F[K] extends OptionalShape<unknown> ? never : K }[keyof F];
type OptionalKeys<F extends Fields> = Exclude<keyof F, RequiredKeys<F>>;
export type ObjectOf<F extends Fields> = Flat<
  { [K in RequiredKeys<F>]: Infer<F[K]> } & { [K in OptionalKeys<F>]?: Exclude<Infer<F[K]>, undefined> }
>;

/**
 * What an object does with members its shape does not list: "exact" refuses
 * them (a caller built for another version learns at once), "drop" leaves
 * them out of the result, "keep" passes them on unchecked.
 */
export type Extra = 'exact' | 'drop' | 'keep';

/* @__NO_SIDE_EFFECTS__ */
export function object<F extends Fields>(fields: F, extra: Extra = 'exact'): Shape<ObjectOf<F>> {
  return shape((value, where) => {
    if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new ShapeError(where, 'expected an object');
    const input = value as Record<string, unknown>;
    const out: Record<string, unknown> = extra === 'keep' ? { ...input } : {};
    for (const [key, s] of Object.entries(fields)) {
      const v = s.read(Object.hasOwn(input, key) ? input[key] : undefined, at(where, key));
      if (v !== undefined) out[key] = v;
      else delete out[key];
    }
    if (extra === 'exact') {
      const unknown = Object.keys(input).filter((k) => !Object.hasOwn(fields, k));
      if (unknown.length) throw new ShapeError(where, 'no other fields', unknown);
    }
    return out as ObjectOf<F>;
  });
}

/** The value `s` reads, or the rule it broke, without throwing. */
export function checked<T>(s: Shape<T>, value: unknown): { ok: true; value: T } | { ok: false; error: ShapeError } {
  try {
    return { ok: true, value: s.read(value) };
  } catch (e) {
    if (e instanceof ShapeError) return { ok: false, error: e };
    throw e;
  }
}
