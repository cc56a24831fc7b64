// Colours as the configuration holds them. A `HexColour` is "#rrggbb" in
// lower case and is made only by `hexColour`, so a value of that type has been
// checked: it can reach a canvas or a style, or take an alpha suffix, as it is.
// DOM-free.

declare const checked: unique symbol;
export type HexColour = string & { readonly [checked]: true };

const HEX6 = /^#[0-9a-fA-F]{6}$/;

/** The value as a checked colour, or null when it is not "#rrggbb". */
export function hexColour(value: unknown): HexColour | null {
  return typeof value === 'string' && HEX6.test(value) ? (value.toLowerCase() as HexColour) : null;
}

/** A colour written in the program itself; throws on a typing mistake, at load. */
export function knownColour(value: string): HexColour {
  const c = hexColour(value);
  if (c === null) throw new Error(`not a colour: ${value}`);
  return c;
}
