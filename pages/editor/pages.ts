// Draws each page of the editor into the panel.
import { el } from '../shared';
import { title } from './controls';
import type { Editor } from './editor';
import { PERSONALIZE_SECTIONS, type PageName, type PersonalizeSection } from './pageTable';
import { drawConnect } from './connect/page';
import { drawGift } from './giftPage';
import { drawMemories } from './memories/page';
import { drawPlan } from './planPage';
import { SECTIONS } from './sections';
import { drawTogether } from './together/page';

/** Names of the Personalize sections: showing one opens Personalize there. */
export const SECTION_DRAWERS: ReadonlySet<string> = new Set(PERSONALIZE_SECTIONS);

function personalize(ed: Editor): void {
  ed.panel.append(
    title('Personalize'),
    ed.sectionNav(PERSONALIZE_SECTIONS, ed.personalize, (n: PersonalizeSection) => {
      ed.personalize = n;
      ed.showPage('Personalize');
    }),
  );
  const box = el('div', { class: 'settings-content' });
  ed.panel.append(box);
  SECTIONS[ed.personalize](ed, box);
}

const DRAWERS: Record<string, (ed: Editor) => void> = {
  Personalize: personalize,
  Together: drawTogether,
  Memories: drawMemories,
  Connect: drawConnect,
  Plan: drawPlan,
  Gift: drawGift,
};

export function drawPage(ed: Editor, name: PageName): void {
  (DRAWERS[name] ?? personalize)(ed);
}
