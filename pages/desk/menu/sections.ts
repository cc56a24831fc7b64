// The pet menu's sections: its head, the play strip row, the partner's
// instant section (presence, a message, gestures), the games page and the
// gifts and moods page. Each is built afresh when its page is drawn.
import { el, icon, type IconName } from '../../shared';
import { btn, SEND_FAILED } from './button';
import { GAMES, giftsPage, partnerName, presence, stripTitle, type MenuItem, type MenuModel } from './model';
import type { MenuViewDeps } from './view';

/** What a section needs of the open menu. */
export interface MenuKit {
  d: MenuViewDeps;
  close(): void;
  /** Back to the main page. */
  back(): void;
  run(item: MenuItem): void;
}

export function menuHead(k: MenuKit, m: MenuModel, title: string, sub: boolean): HTMLElement {
  const kids: HTMLElement[] = [];
  if (sub) kids.push(btn('Back', 'back' as IconName, () => k.back(), { class: 'back', 'aria-label': 'Back' }));
  else kids.push(el('span', { class: 'mark', 'aria-hidden': 'true' }, icon('robot' as IconName)));
  kids.push(el('b', { class: 'title' }, title));
  if (!sub) {
    kids.push(btn('', 'visit' as IconName, () => k.run({ action: 'corner', label: '', icon: '' }), { 'aria-label': 'Go to corner', title: 'Go to corner', class: 'small-action corner' }));
    kids.push(
      btn(m.dnd ? 'DND on' : 'DND', 'night' as IconName, () => {
        k.close();
        k.d.action('dnd');
      }, { class: 'small-action dnd', 'aria-label': 'Do not disturb', 'aria-pressed': String(m.dnd), title: m.dnd ? 'Turn off Do not disturb' : 'Do not disturb' }),
    );
  }
  kids.push(btn('', 'close' as IconName, k.close, { class: 'close', 'aria-label': 'Close menu', title: 'Close' }));
  return el('div', { class: 'menu-head' }, kids);
}

export function playStripRow(k: MenuKit): HTMLElement {
  const row = el('div', { class: 'play-strip', role: 'group', 'aria-label': 'Play on this desk' });
  GAMES.forEach((g, i) =>
    row.append(btn('', g.icon as IconName, () => {
      k.close();
      k.d.play(g.name);
    }, { 'aria-label': g.label, title: stripTitle(i), role: 'menuitem' })),
  );
  return row;
}

export function partnerSection(k: MenuKit, m: MenuModel, status: { state: MenuModel['state']; peer: boolean; text: string }, draft: { text: string }): HTMLElement {
  const who = partnerName(m.giver);
  const line = el('div', { class: 'visually-hidden', role: 'status' });
  const p = presence(status);
  const pres = btn(p.text, null, () => k.d.reconnect(), {
    class: 'presence', 'data-state': p.state, title: status.text + '. Click to reconnect.', 'aria-label': status.text + '. Reconnect',
  });
  const input = el('input', { type: 'text', maxlength: '180', placeholder: 'Message your partner…', 'aria-label': 'Message your partner' });
  input.value = draft.text;
  input.addEventListener('input', () => {
    draft.text = input.value;
  });
  const form = el('form', { class: 'note' }, input, el('button', { type: 'submit', 'aria-label': 'Send message' }, 'Send'));
  const failed = () => {
    line.textContent = SEND_FAILED;
    line.classList.remove('visually-hidden');
    input.focus();
  };
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const text = input.value.trim();
    if (!text) return input.focus();
    if (!k.d.note(text)) return failed();
    draft.text = '';
    k.close();
  });
  const signals = el('div', { class: 'signals' });
  for (const [label, name, ic] of [['Hug', 'hug', 'hug'], ['Kiss', 'kiss', 'kiss'], ['Love you', 'loveyou', 'love']] as const) {
    signals.append(btn(label, ic as IconName, () => (k.d.send('gesture', name) ? k.close() : failed()), { 'aria-label': 'Send ' + label.toLowerCase() }));
  }
  signals.append(btn('Draw', 'pencil' as IconName, () => {
    k.close();
    k.d.editor('sky');
  }, { 'aria-label': 'Draw a sky note' }));
  return el('section', { class: 'instant', 'aria-label': 'Send to ' + who }, el('div', { class: 'instant-head' }, el('span', null, 'Send to ' + who), pres), form, line, signals);
}

export function gamesPage(k: MenuKit, m: MenuModel): HTMLElement[] {
  const g = el('div', { class: 'games', role: 'menu', 'aria-label': 'Games' });
  for (const game of GAMES) g.append(btn(game.label, game.icon as IconName, () => {
    k.close();
    k.d.play(game.name);
  }, { role: 'menuitem' }));
  return [g, el('p', { class: 'play-hint' }, 'Stroke to pet. Hold still for a cuddle.' + (m.paired ? ' Hold for 2 seconds to send a heartbeat.' : ''))];
}

export function giftRows(k: MenuKit, m: MenuModel): HTMLElement[] {
  const line = el('div', { class: 'visually-hidden', role: 'status' });
  const page = giftsPage(m);
  const row = (label: string, items: typeof page.gifts) =>
    el('section', { class: 'gift-row', 'aria-label': label }, el('h3', null, label), el('div', { class: 'emoji' },
      items.map((it) => btn(it.emoji, null, () => {
        if (k.d.send(it.kind, it.key)) return k.close();
        line.textContent = SEND_FAILED;
        line.classList.remove('visually-hidden');
      }, { title: it.title, 'aria-label': it.title, role: 'menuitem' }))));
  return [row('Gestures and gifts', page.gifts), row('Share your mood', page.moods), line];
}
