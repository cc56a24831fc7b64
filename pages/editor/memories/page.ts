// The Memories page: Our jar (the memories both partners keep) and My jar
// (the moments counted on this desk).
import { createJar, type MemoryJar } from '../../link';
import type { StorageLike } from '../../shared';
import { title } from '../controls';
import type { Editor } from '../editor';
import { MEMORIES_VIEWS } from '../pageTable';
import { drawMyJar, myJarState } from './myJar';
import { drawOurJar, ourJarState } from './ourJar';
import '../together/together.css';

// The editor reads and resets the jar; the pet window makes it and does most of the counting.
let jar: { store: StorageLike | null; jar: MemoryJar } | null = null;
function editorJar(ed: Editor): MemoryJar {
  if (jar?.store !== ed.store) jar = { store: ed.store, jar: createJar({ store: ed.store, now: () => ed.clock.now(), seed: false }) };
  return jar.jar;
}

export function drawMemories(ed: Editor): void {
  const paired = ed.partner.paired();
  const view = ed.memories ?? (paired ? 'Our jar' : 'My jar');
  ed.panel.append(
    title('Memories'),
    ed.sectionNav(MEMORIES_VIEWS, view, (v) => {
      ed.memories = v;
      ed.showPage('Memories', true);
    }),
  );
  if (view === 'Our jar') {
    ed.status(paired ? 'Memories for the two of you' : 'A place for two');
    drawOurJar(ed);
  } else drawMyJar(ed, editorJar(ed));
  // Leaving Memories for another page forgets the open questions and the sample.
  ed.signal.addEventListener('abort', () => queueMicrotask(() => {
    if (ed.current === 'Memories') return;
    myJarState.confirming = false;
    ourJarState.sample = false;
    ourJarState.open = null;
    ourJarState.status = '';
  }), { once: true });
}
