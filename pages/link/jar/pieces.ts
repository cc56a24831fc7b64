// DOM-free. The pieces inside the glass jar the pet holds: how many of each
// kind (hearts and stars first, every kind with a count getting one while
// there are enough), where they rest in layers, and how they drop in and
// bounce before the jar stops wobbling.
import { JAR_KINDS, type JarPiece, type JarPieceModel } from '../../shared';

export type { JarPiece, JarPieceModel };

const FALL_S = 1.18;
const DROP_S = 0.86;
const INNER_RADIUS = 0.385;

/** The kind of each piece in the order the pieces are laid in. */
export function pieceKinds(counts: Record<string, number>, cap: number): string[] {
  const kinds = JAR_KINDS.filter((k) => Number.isFinite(counts[k.key]) && counts[k.key]! >= 1);
  const ordered = [...kinds.filter((k) => k.shape !== 'marble'), ...kinds.filter((k) => k.shape === 'marble')];
  const count = (key: string) => Math.floor(counts[key]!);
  const sum = ordered.reduce((a, k) => a + count(k.key), 0);
  const n = Math.min(sum, Math.max(0, Math.floor(cap)));
  const out: string[] = [];
  const given = new Map<string, number>();
  for (const k of ordered) {
    if (out.length >= n) break;
    out.push(k.key);
    given.set(k.key, 1);
  }
  while (out.length < n) {
    let best = ordered[0]!.key;
    let most = -Infinity;
    for (const k of ordered) {
      const lead = (count(k.key) / sum) * n - (given.get(k.key) ?? 0);
      if (lead > most) {
        most = lead;
        best = k.key;
      }
    }
    out.push(best);
    given.set(best, (given.get(best) ?? 0) + 1);
  }
  return out;
}

/** The resting places for `n` pieces, bottom layer first. */
export function pieceSlots(n: number): { x: number; y: number; z: number; spacing: number }[] {
  const columns = n > 8 ? 4 : 3;
  const spacing = n > 8 ? 0.158 : 0.205;
  const lastRow = n > 28 ? 1 : 2;
  const layer: { x: number; z: number }[] = [];
  for (let row = -1; row <= lastRow; row++) {
    for (let c = 0; c < columns; c++) {
      const x = (c - (columns - 1) / 2) * spacing + (Math.abs(row) % 2 === 1 ? 0.025 : -0.025);
      const z = row * spacing - 0.065;
      if (Math.hypot(x, z) < INNER_RADIUS) layer.push({ x, z });
    }
  }
  layer.sort((a, b) => b.z - a.z || Math.abs(a.x) - Math.abs(b.x));
  const out: { x: number; y: number; z: number; spacing: number }[] = [];
  for (let i = 0; out.length < n && layer.length > 0; i++) {
    const y = -0.365 + Math.floor(i / layer.length) * spacing * 0.91;
    const s = layer[i % layer.length]!;
    out.push({ x: s.x, y, z: s.z, spacing });
  }
  return out;
}

export function createJarPieceModel(): JarPieceModel {
  let rest: (JarPiece & { turn: number; delay: number })[] = [];
  let pieces: JarPiece[] = [];
  let clock = FALL_S;
  let wobble = 0;
  const place = () => {
    pieces = rest.map((r) => {
      const p = Math.min(1, Math.max(0, (clock - r.delay) / DROP_S));
      const b = Math.abs(Math.cos(p * Math.PI * 3.5)) * (1 - p) ** 3;
      return {
        shape: r.shape, colour: r.colour, size: r.size,
        x: r.x + r.turn * 0.13 * (1 - p), y: r.y + Math.min(0.49, 0.24 - r.y) * b, z: r.z,
        rx: r.turn * 0.3, ry: r.turn + b, rz: r.turn + b * 1.5,
      };
    });
    wobble = Math.sin(clock * 10) * 0.13 * (1 - clock / FALL_S) ** 2;
  };
  return {
    get pieces() {
      return pieces;
    },
    get wobble() {
      return wobble;
    },
    fill(counts, cap, animate) {
      const kinds = pieceKinds(counts, cap);
      const slots = pieceSlots(kinds.length);
      rest = kinds.map((key, i) => {
        const k = JAR_KINDS.find((x) => x.key === key)!;
        const s = slots[i]!;
        return {
          shape: k.shape, colour: k.colour, x: s.x, y: s.y, z: s.z, rx: 0, ry: 0, rz: 0,
          size: s.spacing * (k.shape === 'marble' ? 0.87 : 1.05),
          turn: Math.sin(i * 3.4) * 0.33, delay: (i % 12) * 0.026,
        };
      });
      clock = animate ? 0 : FALL_S;
      place();
    },
    settle(dt) {
      if (clock >= FALL_S) return false;
      clock = Math.min(FALL_S, clock + Math.max(0, dt));
      place();
      return clock < FALL_S;
    },
  };
}
