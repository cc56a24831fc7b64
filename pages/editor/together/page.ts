// The Together page: the partner's status, the section bar and the chosen
// section (messages, sky notes, actions, mood, shared tasks and reminders).
// Before a pair is connected it offers a little practice instead.
import { el, icon, loadJson, STORAGE_KEYS } from '../../shared';
import { button, statusLine, title } from '../controls';
import type { Editor } from '../editor';
import { TOGETHER_SECTIONS } from '../pageTable';
import { appendPlanNotice, drawPartnerReminders, drawSharedTasks } from '../planPage';
import { PANEL_UPDATE } from '../storageWatch';
import { drawActions, drawMood, ourCurrentMood } from './actions';
import { askDeskPreview } from './deskPreview';
import { draftsFor } from './drafts';
import { drawMessages } from './messages';
import { partnerStatus, updateLinkLine } from './partnerStatus';
import { skySection } from './skySection';
import './together.css';

function practice(ed: Editor): HTMLElement {
  const line = statusLine('status practice-status');
  const say = (text: string, problem: boolean) => {
    line.textContent = text;
    line.classList.toggle('problem', problem);
  };
  return el(
    'section',
    { class: 'group pair-rehearsal' },
    el('h3', { text: 'A little practice' }),
    el('div', { class: 'faces' }, ed.preview.faceStamp('shy'), icon('love'), ed.preview.faceStamp('love')),
    el('p', { text: 'These previews stay on your desk.' }),
    el(
      'div',
      { class: 'bar' },
      button('Hug', () => ed.preview.tryOut({ do: 'selfhug', mood: 'love', emote: 'heart' }), { icon: 'hug' }),
      button('Kiss', () => ed.preview.tryOut({ do: 'blowkiss', mood: 'wink', emote: 'kiss' }), { icon: 'kiss' }),
      button('Preview visit', () => void askDeskPreview({ preview: 'visit' }, { played: 'Mint is visiting your desk for 20 seconds.', noAnswer: 'Open your desktop pet to meet Mint.' }, say, ed.signal), { icon: 'visit' }),
    ),
    line,
  );
}

export function drawTogether(ed: Editor): void {
  const link = ed.partner;
  ed.panel.append(title('Together'));
  if (!link.paired()) {
    ed.panel.append(skySection(ed), practice(ed));
    return;
  }
  const drafts = draftsFor(link.pairKey());
  const show = (section: (typeof TOGETHER_SECTIONS)[number]) => {
    ed.together = section;
    ed.showPage('Together', true);
    ed.doc.querySelector<HTMLElement>(`nav.sections [data-name="${section}"]`)?.focus();
  };
  let status = partnerStatus(ed);
  ed.panel.append(status, ed.sectionNav(TOGETHER_SECTIONS, ed.together, (n) => show(n)));
  ed.panel.addEventListener(PANEL_UPDATE.linkStatus, () => updateLinkLine(status, ed), { signal: ed.signal });
  ed.panel.addEventListener(PANEL_UPDATE.partnerStatus, () => {
    const fresh = partnerStatus(ed);
    status.replaceWith(fresh);
    status = fresh;
  }, { signal: ed.signal });
  switch (ed.together) {
    case 'Messages':
      drawMessages(ed, drafts, () => show('Sky notes'));
      break;
    case 'Sky notes':
      ed.panel.append(skySection(ed));
      break;
    case 'Actions':
      drawActions(ed);
      break;
    case 'Mood':
      drawMood(ed, ourCurrentMood(loadJson(STORAGE_KEYS.partner, null, ed.store), ed.clock.now()));
      break;
    case 'Tasks':
      drawSharedTasks(ed);
      appendPlanNotice(ed);
      break;
    case 'Reminders':
      drawPartnerReminders(ed);
      appendPlanNotice(ed);
      break;
  }
}
