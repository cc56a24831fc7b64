import { BoxGeometry, Mesh, MeshBasicMaterial } from 'three';
import { describe, expect, it } from 'vitest';
import { faceScreenJudge } from './onScreen';

// A face surface 1 unit across seen at 64 px per unit: one face pixel is a
// fifth of a screen pixel, so the eyes must move 2.5 face px (a gaze of
// about 0.13 across) before the face looks different.
function judged() {
  const part = new Mesh(new BoxGeometry(1, 1, 1), new MeshBasicMaterial());
  part.updateMatrixWorld();
  const face = { shape: 'f|neutral|1.0|0|0|0', gx: 0, gy: 0 };
  const judge = faceScreenJudge(face);
  expect(judge.differs(part, 64)).toBe(true); // nothing on screen yet
  judge.drawn();
  return { face, part, judge };
}

describe('face screen judge', () => {
  it('lets gaze steps add up to half a screen pixel, against the face on screen', () => {
    const { face, part, judge } = judged();
    face.gx = 0.08;
    expect(judge.differs(part, 64)).toBe(false);
    face.gx = 0.16;
    expect(judge.differs(part, 64)).toBe(true);
    // Larger on screen, the same step shows.
    face.gx = 0.08;
    expect(judge.differs(part, 400)).toBe(true);
    judge.drawn();
    face.gy = 0.12;
    expect(judge.differs(part, 400)).toBe(true);
  });

  it('sees every change of the face other than the gaze', () => {
    const { face, part, judge } = judged();
    face.shape = 'f|neutral|0.9|0|0|0'; // an eye closing in a blink
    expect(judge.differs(part, 1)).toBe(true);
    judge.drawn();
    expect(judge.differs(part, 1)).toBe(false);
  });
});
