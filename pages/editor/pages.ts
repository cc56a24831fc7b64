// Draws each page of the editor into the panel.
import { el } from '../shared';
import { title } from './controls';
import type { Editor } from './editor';
import { PERSONALIZE_SECTIONS, TOGETHER_SECTIONS, type PageName, type PersonalizeSection } from './pageTable';
import { drawConnect } from './connect/page';
import { drawGift } from './giftPage';
import { messageComposer } from './messageComposer';
import { appendPlanNotice, drawPartnerReminders, drawPlan, drawSharedTasks } from './planPage';
import { SECTIONS } from './sections';
import { skySection } from './together/skySection';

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

// Pages whose features come later: their entry says what they will hold.
function later(name: string, lines: readonly string[]): (ed: Editor) => void {
  return (ed) => {
    ed.panel.append(title(name), el('section', { class: 'group later' }, ...lines.map((t) => el('p', { text: t }))));
  };
}

const DRAWERS: Record<string, (ed: Editor) => void> = {
  Personalize: personalize,
  Together: (ed) => {
    const link = ed.partner;
    if (!link.paired()) {
      later('Together', [
        'Messages, shared tasks, reminders for your partner and sky notes will live here once your pets are paired.',
        'Pair your pet with a partner’s in Connect first.',
      ])(ed);
      return;
    }
    // With a pair the planning sections and the composer work already;
    // sky notes and the message history come with the Together page itself.
    ed.panel.append(
      title('Together'),
      ed.sectionNav(TOGETHER_SECTIONS, ed.together, (n) => {
        ed.together = n;
        ed.showPage('Together');
      }),
    );
    if (ed.together === 'Tasks') drawSharedTasks(ed);
    else if (ed.together === 'Reminders') drawPartnerReminders(ed);
    else if (ed.together === 'Messages') {
      const drawn = link.pairKey();
      ed.panel.append(messageComposer(ed, { partner: link, pairNow: () => link.pairKey(), pairDrawn: drawn }));
    } else ed.panel.append(skySection(ed));
    appendPlanNotice(ed);
  },
  Memories: later('Memories', ['Your memory jar: hugs, gifts, finished tasks and the moments you share, counted as they happen.']),
  Connect: drawConnect,
  Plan: drawPlan,
  Gift: drawGift,
};

export function drawPage(ed: Editor, name: PageName): void {
  (DRAWERS[name] ?? personalize)(ed);
}
