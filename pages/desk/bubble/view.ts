// The speech bubble's DOM. Every word goes in as text: owners', partners'
// and reminders' words are never parsed as markup.
import { REPLY_FORM, type BubbleContent, type BubbleView } from '../speech/types';

export interface BubbleElements {
  bubble: HTMLElement;
  head: HTMLElement;
  words: HTMLElement;
  acts: HTMLElement;
  drawing: HTMLCanvasElement | null;
  markRead: HTMLElement | null;
  nope: HTMLElement | null;
}

/** Finds the bubble's parts in the page; null when the page has no bubble. */
export function bubbleElements(doc: Document): BubbleElements | null {
  const get = (id: string) => doc.getElementById(id);
  const bubble = get('bubble');
  const head = get('head');
  const words = get('words');
  const acts = get('acts');
  if (!bubble || !head || !words || !acts) return null;
  return {
    bubble,
    head,
    words,
    acts,
    drawing: get('drawing') as HTMLCanvasElement | null,
    markRead: get('mark-read'),
    nope: get('nope'),
  };
}

const VARIANTS = ['on', 'asking', 'live', 'note', 'long', 'sky', 'readable'] as const;

export function domBubbleView(e: BubbleElements): BubbleView {
  const doc = e.bubble.ownerDocument;
  let wobbleTimer: ReturnType<typeof setTimeout> | null = null;
  return {
    show(c: BubbleContent) {
      const cl = e.bubble.classList;
      cl.toggle('asking', c.asking);
      cl.toggle('live', c.live);
      cl.toggle('note', c.note);
      cl.toggle('long', c.long);
      cl.remove('sky');
      e.words.textContent = c.words;
      e.words.scrollTop = 0;
      e.head.textContent = c.head;
      e.head.hidden = c.head === '';
      const buttons = c.buttons.map((b) => {
        const el = doc.createElement('button');
        el.type = 'button';
        el.textContent = b.label;
        if (b.cls) el.className = b.cls;
        el.addEventListener('click', (ev) => {
          // The click runs the button's action and never reaches the pet.
          ev.stopPropagation();
          b.run();
        });
        return el;
      });
      e.acts.replaceChildren(...buttons);
      if (e.markRead) e.markRead.hidden = !c.markRead;
      cl.toggle('readable', c.markRead);
      // Shown and hidden by its `on` class alone: the element keeps its box,
      // so showing it restyles only the bubble, not the page.
      cl.add('on');
    },
    hide() {
      e.bubble.classList.remove(...VARIANTS);
      e.words.textContent = '';
      e.head.textContent = '';
      e.acts.replaceChildren();
      if (e.markRead) e.markRead.hidden = true;
      delete e.bubble.dataset['unread'];
    },
    wobble() {
      const cl = e.bubble.classList;
      cl.remove('poked');
      // Restart the animation even when it still runs.
      void e.bubble.offsetWidth;
      cl.add('poked');
      if (wobbleTimer) clearTimeout(wobbleTimer);
      wobbleTimer = setTimeout(() => cl.remove('poked'), 500);
    },
    focusInside() {
      const a = doc.activeElement;
      return a !== null && a !== doc.body && e.bubble.contains(a);
    },
    unread(n) {
      if (n > 0) e.bubble.dataset['unread'] = '+' + n;
      else delete e.bubble.dataset['unread'];
    },
    reply(send, cancel, f = REPLY_FORM) {
      const form = doc.createElement('form');
      form.id = 'reply';
      const input = doc.createElement('input');
      input.type = f.secret ? 'password' : 'text';
      input.maxLength = f.maxLength;
      if (f.placeholder) input.placeholder = f.placeholder;
      if (f.secret) input.autocomplete = 'off';
      input.setAttribute('aria-label', f.label);
      const go = doc.createElement('button');
      go.type = 'submit';
      go.textContent = f.button;
      go.setAttribute('aria-label', f.buttonLabel ?? f.button);
      form.append(input, go);
      form.addEventListener('submit', (ev) => {
        ev.preventDefault();
        send(input.value);
      });
      input.addEventListener('input', () => input.setCustomValidity(''));
      // Keys typed here are the reply's, never the pet's.
      form.addEventListener('keydown', (ev) => {
        ev.stopPropagation();
        if (ev.key === 'Escape') {
          ev.preventDefault();
          cancel();
        }
      });
      if (e.markRead) e.markRead.hidden = true;
      e.bubble.classList.remove('readable');
      e.bubble.classList.add('asking');
      e.acts.replaceChildren(form);
      input.focus();
    },
    replyProblem(message) {
      const input = e.acts.querySelector<HTMLInputElement>('#reply input');
      if (!input) return;
      input.setCustomValidity(message);
      if (message) input.reportValidity();
      input.focus();
    },
    replyBusy(busy) {
      const input = e.acts.querySelector<HTMLInputElement>('#reply input');
      const go = e.acts.querySelector<HTMLButtonElement>('#reply button');
      if (go) go.disabled = busy;
      if (!input) return;
      if (busy) input.value = '';
      else input.focus();
    },
    retell(words) {
      e.words.textContent = words;
    },
    clearDrawing() {
      const d = e.drawing;
      if (!d || d.hidden) return;
      d.getContext('2d')?.clearRect(0, 0, d.width, d.height);
      d.hidden = true;
      e.bubble.classList.remove('sky');
    },
  };
}
