/** What a mood adds to the pose of any pet in it. */
export interface MoodPose {
  pitch: number;
  ears: number;
  tailLift: number;
  /** The tail's curl. */
  curl: number;
}

const NONE: MoodPose = Object.freeze({ pitch: 0, ears: 0, tailLift: 0, curl: 0 });
const ears = (e: number): MoodPose => Object.freeze({ ...NONE, ears: e });

const TABLE: Readonly<Record<string, MoodPose>> = Object.freeze({
  proud: Object.freeze({ pitch: -0.17, ears: -0.13, tailLift: 0.32, curl: 0 }),
  shy: Object.freeze({ pitch: 0, ears: 0.3, tailLift: 0, curl: 0.32 }),
  worried: Object.freeze({ pitch: 0.15, ears: 0.52, tailLift: 0, curl: 0.46 }),
  content: ears(0.4),
  sleepy: ears(0.4),
  yawn: ears(0.4),
  sad: ears(0.4),
  pout: ears(0.4),
  cross: ears(0.65),
  furious: ears(0.94),
});

/** The mood pose offsets; moods without any add nothing. */
export function expressionsMoodPose(mood: string | null | undefined): MoodPose {
  return (mood != null && Object.hasOwn(TABLE, mood) ? TABLE[mood] : undefined) ?? NONE;
}
