// What the editor's frame draws around a page: the tabs, the page heading with
// its quick plan buttons, the names its range controls speak, and the
// "Sections" sub-navigation the pages put above their sections.
import { el, icon } from '../shared';
import { attrs, button } from './controls';
import { PAGES, type PageName } from './pageTable';

/** The status line under the pet's name; a problem shows as one. */
export function statusLine(hint: HTMLElement): (text: string, problem?: boolean) => void {
  return (text, problem = false) => {
    hint.textContent = text;
    hint.classList.toggle('problem', problem);
  };
}

export function drawTabs(tabs: HTMLElement, current: PageName, choose: (name: PageName) => void): void {
  tabs.replaceChildren(
    ...PAGES.filter((p) => p.tab).map((p) => {
      const b = el('button', { type: 'button', class: `tab ${p.accent ?? ''}` }, icon(p.icon), el('span', { text: p.name }));
      if (p.name === current) attrs(b, { 'aria-current': 'page' });
      b.addEventListener('click', () => choose(p.name));
      return b;
    }),
  );
}

/** Puts the quick plan buttons beside the page's heading and names the rows' ranges. */
export function dressPage(panel: HTMLElement, openDeepLink: (name: string) => void): void {
  const heading = panel.querySelector(':scope > h2.page-title');
  if (heading) {
    const box = el('div', { class: 'page-heading' });
    heading.replaceWith(box);
    const quick = el(
      'div',
      { class: 'quick-plan' },
      button('Task', () => openDeepLink('task'), { icon: 'plus', title: 'New personal task' }),
      button('Reminder', () => openDeepLink('reminder'), { icon: 'reminders', title: 'Set a personal reminder' }),
    );
    attrs(quick, { role: 'group', 'aria-label': 'Personal plan' });
    box.append(heading, quick);
  }
  // Ranges in rows speak their row's name.
  for (const r of panel.querySelectorAll<HTMLInputElement>('.row input[type=range]')) {
    const name = r.closest('.row')?.querySelector('.name > span')?.textContent;
    if (name) attrs(r, { 'aria-label': name });
  }
}

export function sectionNav<T extends string>(doc: Document, names: readonly T[], current: T, onChange: (name: T) => void): HTMLElement {
  const nav = el('nav', { class: 'sections' });
  attrs(nav, { 'aria-label': 'Sections' });
  for (const n of names) {
    const b = button(n, () => {
      onChange(n);
      doc.querySelector<HTMLElement>('nav.sections [aria-current="page"]')?.focus();
    });
    b.dataset['name'] = n;
    if (n === current) attrs(b, { 'aria-current': 'page' });
    nav.append(b);
  }
  return nav;
}
