// The editor's handle on its live preview while the scene code is still on
// its way: the page takes input at once and the preview joins when ready.
import type { PetConfig } from '../../shared';
import { attrs } from '../controls';
import { shownName } from '../formats';
import type { Preview, PreviewOptions } from './preview';
import { setAccentTokens } from '../theme';

/**
 * The preview as the editor holds it while the real one is still being built:
 * the editor takes input at once, and the last look asked for is shown as
 * soon as the preview is ready. Try-outs asked for before then are dropped.
 */
export interface PendingPreview extends Preview {
  readonly ready: boolean;
  readonly whenReady: Promise<Preview>;
}

export function pendingPreview(o: PreviewOptions): PendingPreview {
  let real: Preview | null = null;
  let look: PetConfig | null = null;
  let stamper: typeof import('./preview').faceStamp | null = null;
  const stamps: [HTMLCanvasElement, string][] = [];
  // The scene code (three.js, the rig, the renderer) loads after the page is
  // up, so the editor answers the owner before the preview exists.
  const whenReady = import('./preview').then(async (m) => {
    stamper = m.faceStamp;
    for (const [c, mood] of stamps.splice(0)) paint(c, mood);
    const p = await m.createPreview(o);
    real = p;
    if (look) p.previewLook(look);
    return p;
  });
  const paint = (c: HTMLCanvasElement, mood: string) => {
    const picture = stamper!(o.doc, o.owner(), mood);
    c.getContext('2d')?.drawImage(picture, 0, 0);
  };
  const stamp = (mood: string): HTMLCanvasElement => {
    if (stamper) return stamper(o.doc, o.owner(), mood);
    const c = o.doc.createElement('canvas');
    c.width = 144;
    c.height = 90;
    c.className = 'visor';
    attrs(c, { 'aria-hidden': 'true' });
    stamps.push([c, mood]);
    return c;
  };
  const need = (): Preview => {
    if (!real) throw new Error('The preview is not ready yet.');
    return real;
  };
  return {
    get ready() {
      return real !== null;
    },
    whenReady,
    previewLook(c) {
      if (real) real.previewLook(c);
      else {
        look = c;
        const name = o.doc.getElementById('petname');
        if (name) name.textContent = shownName(c.name);
        setAccentTokens(o.doc.documentElement, c.colors.accent);
      }
    },
    tryOut: (t) => real?.tryOut(t),
    previewJar: (counts, total, label) => real?.previewJar(counts, total, label),
    putJarAway: () => real?.putJarAway(),
    get holdsJar() {
      return real?.holdsJar ?? false;
    },
    faceStamp: stamp,
    get renderer() {
      return need().renderer;
    },
    get scheduler() {
      return need().scheduler;
    },
    get renders() {
      return real?.renders ?? 0;
    },
    get frameMs() {
      return real?.frameMs ?? 0;
    },
    get frameTimes() {
      return real?.frameTimes ?? [];
    },
    get rebuilds() {
      return real?.rebuilds ?? 0;
    },
    get turntable() {
      return need().turntable;
    },
    shown: () => real?.shown() ?? look ?? o.owner(),
    dispose: () => void whenReady.then((p) => p.dispose(), () => undefined),
  };
}
