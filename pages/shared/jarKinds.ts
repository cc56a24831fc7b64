// The kinds of moment the memory jar counts, in the jar's own order, with
// the label both pages show and the piece each becomes in the glass.

export type JarPieceShape = 'marble' | 'heart' | 'star';
export type JarSource = 'together' | 'personal' | 'mixed' | null;

export interface JarKind {
  key: string;
  label: string;
  colour: string;
  shape: JarPieceShape;
  source: JarSource;
}

export const JAR_KINDS: readonly JarKind[] = Object.freeze([
  { key: 'kiss', label: 'Kisses', colour: '#ff75ab', shape: 'heart', source: 'together' },
  { key: 'hug', label: 'Hugs', colour: '#ffa5c2', shape: 'heart', source: 'together' },
  { key: 'loveyou', label: 'Love you', colour: '#ef6387', shape: 'marble', source: 'together' },
  { key: 'missyou', label: 'Miss you', colour: '#ef7f99', shape: 'marble', source: 'together' },
  { key: 'thinking', label: 'Thinking of you', colour: '#de6588', shape: 'marble', source: 'together' },
  { key: 'note', label: 'Notes opened', colour: '#ffe8bd', shape: 'marble', source: 'mixed' },
  { key: 'reply', label: 'Replies sent', colour: '#fff0c9', shape: 'marble', source: 'together' },
  { key: 'gift', label: 'Gifts', colour: '#ffc45d', shape: 'marble', source: 'together' },
  { key: 'pat', label: 'Pats', colour: '#bc94f4', shape: 'marble', source: 'mixed' },
  { key: 'needhug', label: 'Asked for a hug', colour: '#d0a1b9', shape: 'marble', source: 'together' },
  { key: 'reminder', label: 'Reminders done', colour: '#8cdaab', shape: 'marble', source: 'mixed' },
  { key: 'task', label: 'Tasks done', colour: '#5dbd9c', shape: 'marble', source: 'mixed' },
  { key: 'focus', label: 'Focus sessions', colour: '#ff735d', shape: 'marble', source: 'personal' },
  { key: 'water', label: 'Water breaks', colour: '#78c4ff', shape: 'marble', source: 'personal' },
  { key: 'stretch', label: 'Stretches', colour: '#619df2', shape: 'marble', source: 'personal' },
  { key: 'visit', label: 'Visits', colour: '#a4def9', shape: 'marble', source: 'together' },
  { key: 'night', label: 'Good nights', colour: '#5367b6', shape: 'marble', source: 'mixed' },
  { key: 'days', label: 'Days since the jar began', colour: '#ffe184', shape: 'star', source: null },
]);

/** The label of a jar kind, or null for a name the jar does not know. */
export function jarKindLabel(key: string): string | null {
  return JAR_KINDS.find((k) => k.key === key)?.label ?? null;
}

/** One piece in the jar: where it sits now, its shape, colour and size. */
export interface JarPiece {
  shape: JarPieceShape;
  colour: string;
  x: number;
  y: number;
  z: number;
  size: number;
  rx: number;
  ry: number;
  rz: number;
}

/**
 * The pieces the jar prop draws: `fill` lays them out for counts, `settle`
 * moves them on by dt and says whether any still moves, updating each
 * piece's pose and the jar's wobble.
 */
export interface JarPieceModel {
  fill(counts: Record<string, number>, cap: number, animate: boolean): void;
  settle(dt: number): boolean;
  readonly pieces: readonly JarPiece[];
  readonly wobble: number;
}
