// The pet menu's DOM: its pages, keyboard navigation and placement. What the
// items mean and where the menu stands come from menuModel; the page's
// actions come in through `MenuViewDeps`.
import {
  el, freshPick, icon, offerHandoff, parseTimePhrase, pickChoice, pickFromPlan, PICK_MINUTES_MAX, PLAN_DRAFT_CHANNEL,
  pressedQuick, QUICK_TIMES, quickPick, switchPick, timeLabel, withoutPhrase, localDateText, type IconName, type TimePick,
} from '../../shared';
import type { DeskPlan } from '../tasks/deskPlan';
import {
  deskItems, firstFocus, GAMES, giftsPage, gridItems, menuWidth, moveFocus, partnerName, placeMenu, presence, stripTitle,
  waitingItems, type MenuAction, type MenuItem, type MenuModel, type MenuPlace, type SendKind,
} from './model';

export interface MenuViewDeps {
  /** The pet's head in page px and half the canvas width. */
  anchor(): { x: number; headY: number; half: number };
  /** Runs an item's action (the menu has closed already, except for pages). */
  action(action: MenuAction): void;
  play(game: string): void;
  /** A capture saved: the pet says `message`. */
  saved(message: string): void;
  /** Queues a note for the partner; false when refused (seam of the partner handler). */
  note(text: string): boolean;
  /** Sends a gesture, gift or mood to the partner; false when refused (seam of the partner handler). */
  send(kind: SendKind, key: string): boolean;
  reconnect(): void;
  /** Opens the editor on a route (null: as it was). */
  editor(route: string | null): void;
  closed(): void;
  /** The pet's scale while the menu stands above it changed. */
  zoom(z: number): void;
  plan: DeskPlan;
  now(): number;
}

export interface MenuView {
  readonly open: boolean;
  readonly zoom: number;
  show(model: MenuModel): void;
  close(): void;
  position(): void;
  /** Forgets the message draft (the pairing changed) and closes. */
  resetPartner(): void;
  /** The link's status text and state changed. */
  updateStatus(state: MenuModel['state'], peer: boolean, text: string): void;
  /** Focuses what the page wants focused once the menu can be seen (after the window grew). */
  settle(): void;
  /** The last placement (tests and screenshots). */
  readonly place: MenuPlace | null;
}

type Page = 'main' | 'gifts' | 'task' | 'reminder' | 'games' | 'desk';

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled])';
const SEND_FAILED = 'Couldn’t send. Check Together and try again.';

const btn = (label: string, iconName: IconName | null, run: () => void, attrs: Record<string, string> = {}) => {
  const b = el('button', { type: 'button', ...attrs }, iconName ? icon(iconName) : null, el('span', null, label));
  b.addEventListener('click', (e) => {
    e.stopPropagation();
    run();
  });
  return b;
};

export function createMenuView(root: HTMLElement, d: MenuViewDeps): MenuView {
  const doc = root.ownerDocument;
  let model: MenuModel | null = null;
  let page: Page = 'main';
  let isOpen = false;
  let zoom = 1;
  let place: MenuPlace | null = null;
  let returnFocus: HTMLElement | null = null;
  let wantFocus: HTMLElement | null = null;
  let draft = '';
  let status = { state: 'offline' as MenuModel['state'], peer: false, text: '' };

  const close = () => {
    if (!isOpen) return;
    isOpen = false;
    page = 'main';
    zoom = 1;
    d.zoom(1);
    root.hidden = true;
    root.replaceChildren();
    root.classList.remove('sizing');
    const back = returnFocus;
    returnFocus = null;
    if (back?.isConnected) back.focus();
    d.closed();
  };

  const run = (item: MenuItem) => {
    if (item.page) {
      const to: Record<string, Page> = { gifts: 'gifts', addTask: 'task', remind: 'reminder', games: 'games', myDesk: 'desk' };
      render(to[item.action] ?? 'main');
      return;
    }
    close();
    d.action(item.action);
  };
  const itemButton = (item: MenuItem, cls = '') =>
    btn(item.label, item.icon as IconName, () => run(item), {
      role: 'menuitem',
      ...(item.title ? { title: item.title } : {}),
      ...(cls ? { class: cls } : {}),
    });

  const head = (title: string, sub: boolean) => {
    const m = model!;
    const kids: HTMLElement[] = [];
    if (sub) kids.push(btn('Back', 'back' as IconName, () => render('main'), { class: 'back', 'aria-label': 'Back' }));
    else kids.push(el('span', { class: 'mark', 'aria-hidden': 'true' }, icon('robot' as IconName)));
    kids.push(el('b', { class: 'title' }, title));
    if (!sub) {
      kids.push(btn('', 'visit' as IconName, () => run({ action: 'corner', label: '', icon: '' }), { 'aria-label': 'Go to corner', title: 'Go to corner', class: 'small-action corner' }));
      kids.push(
        btn(m.dnd ? 'DND on' : 'DND', 'night' as IconName, () => {
          close();
          d.action('dnd');
        }, { class: 'small-action dnd', 'aria-label': 'Do not disturb', 'aria-pressed': String(m.dnd), title: m.dnd ? 'Turn off Do not disturb' : 'Do not disturb' }),
      );
    }
    kids.push(btn('', 'close' as IconName, close, { class: 'close', 'aria-label': 'Close menu', title: 'Close' }));
    return el('div', { class: 'menu-head' }, kids);
  };

  const strip = () => {
    const row = el('div', { class: 'play-strip', role: 'group', 'aria-label': 'Play on this desk' });
    GAMES.forEach((g, i) =>
      row.append(btn('', g.icon as IconName, () => {
        close();
        d.play(g.name);
      }, { 'aria-label': g.label, title: stripTitle(i), role: 'menuitem' })),
    );
    return row;
  };

  const partner = () => {
    const m = model!;
    const who = partnerName(m.giver);
    const line = el('div', { class: 'visually-hidden', role: 'status' });
    const p = presence(status);
    const pres = btn(p.text, null, () => d.reconnect(), {
      class: 'presence', 'data-state': p.state, title: status.text + '. Click to reconnect.', 'aria-label': status.text + '. Reconnect',
    });
    const input = el('input', { type: 'text', maxlength: '180', placeholder: 'Message your partner…', 'aria-label': 'Message your partner' });
    input.value = draft;
    input.addEventListener('input', () => {
      draft = input.value;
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
      if (!d.note(text)) return failed();
      draft = '';
      close();
    });
    const signals = el('div', { class: 'signals' });
    for (const [label, name, ic] of [['Hug', 'hug', 'hug'], ['Kiss', 'kiss', 'kiss'], ['Love you', 'loveyou', 'love']] as const) {
      signals.append(btn(label, ic as IconName, () => (d.send('gesture', name) ? close() : failed()), { 'aria-label': 'Send ' + label.toLowerCase() }));
    }
    signals.append(btn('Draw', 'pencil' as IconName, () => {
      close();
      d.editor('sky');
    }, { 'aria-label': 'Draw a sky note' }));
    return el('section', { class: 'instant', 'aria-label': 'Send to ' + who }, el('div', { class: 'instant-head' }, el('span', null, 'Send to ' + who), pres), form, line, signals);
  };

  const grid = (items: MenuItem[]) => {
    const g = el('div', { class: 'grid', role: 'menu', 'aria-label': 'Pet menu' });
    items.forEach((it, i) => g.append(itemButton(it, items.length % 2 === 1 && i === items.length - 1 ? 'wide' : '')));
    return g;
  };

  const capture = (kind: 'task' | 'reminder') => {
    const task = kind === 'task';
    const input = el('input', {
      type: 'text', required: true, maxlength: task ? '100' : '160', placeholder: task ? 'What needs doing?' : 'Take a break in 15m',
      'aria-label': task ? 'Personal task' : 'Personal reminder', autocomplete: 'off',
    });
    const status = el('div', { class: 'capture-status', role: 'status' }, task ? 'Only on your list' : '');
    const problem = (text: string) => {
      status.textContent = text;
      status.classList.add('problem');
    };
    let pick: TimePick = freshPick(d.now());
    let picker: HTMLElement | null = null;
    let refresh: (fields?: boolean) => void = () => {};
    if (!task) {
      const modeBtn = (label: string, mode: TimePick['mode']) =>
        btn(label, null, () => {
          input.value = withoutPhrase(input.value, pick, d.now());
          pick = switchPick(pick, mode, d.now());
          refresh();
        }, { class: 'mode', 'aria-pressed': 'false', 'data-mode': mode });
      const inBtn = modeBtn('In', 'in');
      const onBtn = modeBtn('On', 'on');
      const mins = el('input', { type: 'number', min: '1', max: String(PICK_MINUTES_MAX), step: '1', 'aria-label': 'minutes from now', class: 'mins' });
      const date = el('input', { type: 'date', min: localDateText(d.now()), max: '9999-12-31', 'aria-label': 'Reminder date', class: 'date' });
      const time = el('input', { type: 'time', 'aria-label': 'time of day', class: 'time' });
      const inBox = el('span', { class: 'in-box' }, mins, el('span', null, 'minutes from now'));
      const onBox = el('span', { class: 'on-box' }, date, time);
      const quickRow = el('div', { class: 'quick', role: 'group', 'aria-label': 'Quick times' });
      for (const [label, v] of QUICK_TIMES) {
        quickRow.append(btn(label, null, () => {
          input.value = withoutPhrase(input.value, pick, d.now());
          pick = quickPick(pick, v, d.now());
          refresh();
          input.focus();
        }, { 'data-v': String(v), 'aria-pressed': 'false' }));
      }
      mins.addEventListener('input', () => {
        pick = { ...pick, minutes: Math.trunc(Number(mins.value)) };
        refresh(false);
      });
      date.addEventListener('change', () => {
        pick = { ...pick, date: date.value };
        refresh(false);
      });
      time.addEventListener('change', () => {
        pick = { ...pick, time: time.value };
        refresh(false);
      });
      picker = el('div', { class: 'picker' }, el('div', { class: 'modes' }, inBtn, onBtn), inBox, onBox, status, quickRow);
      refresh = (fields = true) => {
        inBtn.setAttribute('aria-pressed', String(pick.mode === 'in'));
        onBtn.setAttribute('aria-pressed', String(pick.mode === 'on'));
        inBox.hidden = pick.mode !== 'in';
        onBox.hidden = pick.mode !== 'on';
        // A field being typed in keeps what it shows.
        if (fields) {
          mins.value = String(pick.minutes);
          date.value = pick.date;
          time.value = pick.time;
        }
        const p = parseTimePhrase(input.value, pickChoice(pick), d.now());
        status.classList.toggle('problem', 'error' in p);
        status.textContent = 'error' in p ? p.error : timeLabel(p.at, d.now());
        const pressed = String(pressedQuick(pick, d.now()));
        for (const b of quickRow.children) b.setAttribute('aria-pressed', String((b as HTMLElement).dataset['v'] === pressed));
      };
      input.addEventListener('input', () => {
        pick = pickFromPlan(pick, parseTimePhrase(input.value, pickChoice(pick), d.now()));
        refresh();
      });
      refresh();
    }
    const form = el('form', { class: 'capture' }, input, task ? status : picker,
      el('button', { type: 'submit', class: 'add' }, task ? 'Add task' : 'Add reminder'));
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const out = task ? d.plan.addTask(input.value) : d.plan.addReminder(input.value, pickChoice(pick));
      if ('error' in out) {
        problem(out.error);
        if (!('timeError' in out)) input.focus();
        return;
      }
      close();
      d.saved(out.message);
    });
    const openPlan = btn('Open Plan', 'clock' as IconName, () => {
      const text = input.value.trim();
      const untouched = text === '' && (task || (pick.mode === 'in' && pick.minutes === 30));
      let route: string = kind;
      if (!untouched && offerHandoff(PLAN_DRAFT_CHANNEL, { kind, text, when: task ? 30 : { ...pick } })) route = 'plan-draft';
      close();
      d.editor(route);
    }, { role: 'menuitem' });
    return { body: el('div', { class: 'capture-page' }, form, openPlan), input };
  };

  const render = (to: Page) => {
    const m = model!;
    page = to;
    const parts: HTMLElement[] = [];
    let focus: HTMLElement | null = null;
    if (to === 'main') {
      parts.push(head(m.name, false));
      if (m.paired) parts.push(partner());
      const waits = waitingItems(m);
      if (waits.length) parts.push(el('div', { class: 'waiting-items' }, waits.map((w) => itemButton(w, 'waiting'))));
      if (!m.paired && m.play) parts.push(strip());
      const items = gridItems(m);
      parts.push(grid(items));
    } else if (to === 'task' || to === 'reminder') {
      parts.push(head(to === 'task' ? 'My tasks' : 'Remind me', true));
      const c = capture(to);
      parts.push(c.body);
      focus = c.input;
    } else if (to === 'games') {
      parts.push(head('Play with ' + m.name, true));
      const g = el('div', { class: 'games', role: 'menu', 'aria-label': 'Games' });
      for (const game of GAMES) g.append(btn(game.label, game.icon as IconName, () => {
        close();
        d.play(game.name);
      }, { role: 'menuitem' }));
      parts.push(g, el('p', { class: 'play-hint' }, 'Stroke to pet. Hold still for a cuddle.' + (m.paired ? ' Hold for 2 seconds to send a heartbeat.' : '')));
    } else if (to === 'desk') {
      parts.push(head('My desk', true), grid(deskItems(m)));
    } else {
      const line = el('div', { class: 'visually-hidden', role: 'status' });
      const page = giftsPage(m);
      const row = (label: string, items: typeof page.gifts) =>
        el('section', { class: 'gift-row', 'aria-label': label }, el('h3', null, label), el('div', { class: 'emoji' },
          items.map((it) => btn(it.emoji, null, () => {
            if (d.send(it.kind, it.key)) return close();
            line.textContent = SEND_FAILED;
            line.classList.remove('visually-hidden');
          }, { title: it.title, 'aria-label': it.title, role: 'menuitem' }))));
      parts.push(head('Gifts & moods', true), row('Gestures and gifts', page.gifts), row('Share your mood', page.moods), line);
    }
    root.replaceChildren(...parts);
    position();
    if (!focus) {
      if (to === 'main') {
        const f = firstFocus(m);
        if (f === 'note') focus = root.querySelector<HTMLElement>('.note input');
        else if (f === 'games') focus = [...root.querySelectorAll<HTMLElement>('.grid button')].find((b) => b.textContent === 'Play') ?? null;
      }
      focus ??= root.querySelector<HTMLElement>('.grid button, .games button, .emoji button');
    }
    wantFocus = focus;
    focus?.focus();
  };

  const position = () => {
    if (!isOpen) return;
    const a = d.anchor();
    const w = menuWidth(doc.defaultView?.innerWidth ?? 300);
    root.style.width = `${w}px`;
    const r = root.getBoundingClientRect();
    const win = doc.defaultView!;
    place = placeMenu({ pageWidth: win.innerWidth, pageHeight: win.innerHeight, x: a.x, headY: a.headY, half: a.half, menuWidth: w, menuHeight: r.height });
    root.style.left = `${Math.round(place.left)}px`;
    root.style.top = `${Math.round(place.top)}px`;
    root.style.maxHeight = `${place.maxHeight}px`;
    root.dataset['position'] = place.position;
    if (place.zoom !== zoom) {
      zoom = place.zoom;
      d.zoom(zoom);
    }
  };

  root.addEventListener('keydown', (e) => {
    if (e.isComposing || e.defaultPrevented) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      if (page !== 'main') render('main');
      else close();
      return;
    }
    const list = [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((x) => x.offsetParent !== null || x === doc.activeElement);
    const active = doc.activeElement as HTMLElement | null;
    const inText = active instanceof HTMLInputElement;
    const next = moveFocus(active ? list.indexOf(active) : -1, list.length, e.key, e.shiftKey, inText);
    if (next === null) return;
    e.preventDefault();
    list[next]?.focus();
  });
  // A press outside the open menu closes it; a right-click toggles it through the context menu event instead.
  doc.addEventListener('pointerdown', (e) => {
    if (isOpen && e.button !== 2 && !root.contains(e.target as Node)) close();
  }, true);
  new ResizeObserver(() => position()).observe(root);
  doc.defaultView?.addEventListener('resize', () => position());

  return {
    get open() {
      return isOpen;
    },
    get zoom() {
      return zoom;
    },
    get place() {
      return place;
    },
    show(m) {
      model = m;
      const active = doc.activeElement;
      if (!isOpen) returnFocus = active instanceof HTMLElement && !root.contains(active) ? active : null;
      isOpen = true;
      root.hidden = false;
      render('main');
    },
    close,
    position,
    settle() {
      if (isOpen && wantFocus?.isConnected && !root.contains(doc.activeElement)) wantFocus.focus();
    },
    resetPartner() {
      draft = '';
      close();
    },
    updateStatus(state, peer, text) {
      status = { state, peer, text };
      const b = root.querySelector<HTMLElement>('.presence');
      if (!b) return;
      const p = presence(status);
      b.dataset['state'] = p.state;
      b.textContent = p.text;
      b.title = text + '. Click to reconnect.';
      b.setAttribute('aria-label', text + '. Reconnect');
    },
  };
}
