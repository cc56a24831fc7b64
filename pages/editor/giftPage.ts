// The Gift page: prepare a pet as a present (design, letters, ready: a gift
// file or a gift code), or open one received.
import { STORAGE_KEYS, el, giftLetterText, loadState, makeGiftCode, normaliseConfig, offerDownload, readGiftCode, saveConfig, saveState, type PetConfig } from '../shared';
import { attrs, button, statusLine, textField, title, uid } from './controls';
import type { Editor } from './editor';
import { GIFT_FILE_NAME, GIFT_LETTERS_MAX, GIFT_NOT_A_GIFT, GIFT_NOT_SAVED, GIFT_SAVED, GIFT_UNREADABLE, giftFileText, loadDraft, readGiftFile, readyGift, saveDraft, withGift } from './gift';
import { paletteButtons } from './sections';

type Step = 'Design' | 'Letters' | 'Ready';
const STEPS: readonly Step[] = ['Design', 'Letters', 'Ready'];

// Kept while the window is open.
let mode: 'prepare' | 'open' = 'prepare';
let step: Step = 'Design';

/** Opens a gift: the owner's pet takes it, the pet introduces itself again and the pet window reloads. */
export function applyGift(ed: Editor, gift: PetConfig): void {
  const next = withGift(ed.cfg, gift);
  ed.setConfig(next);
  saveConfig(next, ed.store);
  const st = loadState(ed.store);
  st.intro = false;
  st.queue = [];
  st.noteAt = 0;
  saveState(st, ed.store);
  ed.askDesk(STORAGE_KEYS.command, `gift-open:${ed.clock.now()}`);
  ed.preview.previewLook(next);
}

/** Shows a message in the page's status line, marked as a problem or not. */
function tell(line: HTMLElement, text: string, problem: boolean): void {
  line.textContent = text;
  line.classList.toggle('problem', problem);
}

function openMode(ed: Editor, box: HTMLElement): void {
  ed.giftPreview = null;
  ed.preview.previewLook(ed.cfg);
  const line = statusLine();
  const fileId = uid('gift-file');
  const file = el('input', { type: 'file', id: fileId, accept: '.tandrel-gift,application/json' });
  const codeId = uid('gift-code');
  const code = el('textarea', { id: codeId, rows: 3, placeholder: 'Paste a gift code' });
  const say = (text: string, problem: boolean) => tell(line, text, problem);
  const open = async () => {
    try {
      const f = file.files?.[0];
      let gift: PetConfig;
      if (f) gift = readGiftFile(f.size > 250000 ? '' : await f.text(), f.size);
      else gift = readGiftCode(code.value, ed.cfg);
      applyGift(ed, gift);
      say('Your gift is open.', false);
    } catch (err) {
      if (err instanceof SyntaxError) say(GIFT_NOT_A_GIFT, true);
      else say(err instanceof Error && err.message ? err.message : GIFT_UNREADABLE, true);
    }
  };
  box.append(
    el(
      'section',
      { class: 'group' },
      el('h3', { text: 'Open a gift' }),
      el('p', { text: 'Applies its appearance and letters. Your memories and connection stay.' }),
      el('label', { class: 'field', htmlFor: fileId }, el('span', { class: 'label', text: 'Gift file' }), file),
      el('details', { class: 'gift-code' }, el('summary', { text: 'Use a gift code' }), el('label', { class: 'field', htmlFor: codeId }, el('span', { class: 'label', text: 'Gift code' }), code)),
      el('div', { class: 'bar' }, button('Open gift', () => void open(), { cls: 'primary' })),
    ),
    line,
  );
}

function prepareMode(ed: Editor, box: HTMLElement): void {
  const draft = loadDraft(ed.cfg, ed.store) as Record<string, unknown> & PetConfig;
  const shown = () => normaliseConfig(draft);
  ed.giftPreview = shown;
  const touched = (look = false) => {
    saveDraft(draft, ed.store);
    if (look) ed.preview.previewLook(shown());
  };
  ed.preview.previewLook(shown());
  const line = statusLine();
  const go = (s: Step) => {
    touched();
    step = s;
    ed.redraw(true);
    ed.panel.querySelector<HTMLElement>('.gift-steps [aria-current="step"]')?.focus();
  };
  const steps = attrs(el('nav', { class: 'gift-steps' }), { 'aria-label': 'Prepare a gift' });
  STEPS.forEach((s, i) => {
    const b = button([el('span', { class: 'num', text: String(i + 1) }), el('span', { text: s })], () => go(s));
    if (s === step) attrs(b, { 'aria-current': 'step' });
    steps.append(b);
  });
  box.append(steps);

  if (step === 'Design') {
    const text = (label: string, key: 'name' | 'owner') =>
      textField(label, 24, () => String(draft[key] ?? ''), (v) => {
        draft[key] = v;
        touched(key === 'name');
      });
    if (!draft.colors || typeof draft.colors !== 'object') draft.colors = shown().colors;
    if (!draft.look || typeof draft.look !== 'object') draft.look = shown().look;
    box.append(
      el(
        'section',
        { class: 'group' },
        el('h3', { text: 'Make it theirs' }),
        el('div', { class: 'gift-names' }, text('Pet name', 'name'), text('Recipient’s name', 'owner')),
        paletteButtons(draft, (name) => {
          touched(true);
          ed.redraw(true);
          ed.panel.querySelector<HTMLElement>(`.palette[data-name="${name}"]`)?.focus();
        }),
        el('div', { class: 'bar' }, button('Use my current look', () => {
          draft.colors = { ...ed.cfg.colors };
          draft.look = { ...ed.cfg.look };
          touched(true);
          ed.redraw(true);
        }, { cls: 'quiet' })),
      ),
      el('div', { class: 'bar' }, button('Next: Letters', () => go('Letters'), { cls: 'primary' })),
    );
  } else if (step === 'Letters') {
    if (!Array.isArray(draft.notes)) draft.notes = [];
    if (!draft.care || typeof draft.care !== 'object') draft.care = shown().care;
    const notes = draft.notes;
    const on = draft.care.giftLetters === true;
    const incId = uid('inc');
    const inc = el('input', { type: 'checkbox', id: incId });
    inc.checked = on;
    inc.addEventListener('change', () => {
      draft.care.giftLetters = inc.checked;
      if (inc.checked && notes.length === 0) notes.push('');
      touched();
      ed.redraw(true);
    });
    const sec = el('section', { class: 'group' }, el('h3', { text: 'Add a letter' }), el('label', { class: 'check', htmlFor: incId }, inc, el('span', { text: 'Include gift letters' })));
    if (on) {
      sec.append(textField('From', 32, () => String(draft.giftFrom ?? ''), (v) => {
        draft.giftFrom = v;
        touched();
      }));
      const list = el('div', { class: 'letters' });
      notes.forEach((n, i) => {
        const id = uid('letter');
        const area = el('textarea', { id, rows: 4, maxLength: 180, placeholder: 'Write something for them…' });
        area.value = String(n ?? '');
        area.addEventListener('input', () => {
          notes[i] = area.value;
          touched();
        });
        list.append(
          el(
            'div',
            { class: 'letter' },
            el('label', { class: 'field', htmlFor: id }, el('span', { class: 'label', text: `Gift letter ${i + 1}` }), area),
            el(
              'div',
              { class: 'bar' },
              button('Preview', () => {
                const g = shown();
                const say = giftLetterText(area.value, { owner: String(draft.owner ?? '').trim() || 'friend', name: g.name, giftFrom: g.giftFrom });
                ed.preview.tryOut({ do: 'shy', mood: 'love', say });
              }, { cls: 'quiet' }),
              button('Remove', () => {
                notes.splice(i, 1);
                touched();
                ed.redraw(true);
              }),
            ),
          ),
        );
      });
      sec.append(list);
      if (notes.length < GIFT_LETTERS_MAX) sec.append(el('div', { class: 'bar' }, button('Add another letter', () => {
        notes.push('');
        touched();
        ed.redraw(true);
        const all = ed.panel.querySelectorAll('.letter textarea');
        (all[all.length - 1] as HTMLTextAreaElement | undefined)?.focus();
      }, { cls: 'quiet' })));
    }
    box.append(sec, el('div', { class: 'bar' }, button('Back', () => go('Design')), button('Next: Ready', () => go('Ready'), { cls: 'primary' })));
  } else {
    const gift = readyGift(draft);
    const save = async () => {
      // Nothing to say while the Save dialog is open, and nothing after Cancel.
      tell(line, '', false);
      const outcome = await offerDownload(new Blob([giftFileText(gift)], { type: 'application/json' }), GIFT_FILE_NAME, ed.doc);
      if (outcome === 'failed') tell(line, GIFT_NOT_SAVED, true);
      else if (outcome !== 'cancelled') tell(line, GIFT_SAVED, false);
    };
    const copy = async () => {
      try {
        await navigator.clipboard.writeText(makeGiftCode(gift));
        tell(line, 'Gift code copied.', false);
      } catch {
        tell(line, 'Clipboard unavailable. Save the gift file instead.', false);
      }
    };
    box.append(
      el(
        'section',
        { class: 'group ready' },
        el('h3', { text: 'Ready to give' }),
        el('dl', null, el('dt', { text: 'For' }), el('dd', { text: gift.owner }), el('dt', { text: 'Pet' }), el('dd', { text: gift.name }), el('dt', { text: 'Letters' }), el('dd', { text: String(gift.notes.length) })),
        el('div', { class: 'bar' }, button('Save gift file', () => void save(), { cls: 'primary' }), button('Copy gift code', () => void copy())),
        el('p', { class: 'note', text: 'They open it in Gift → Open a gift.' }),
      ),
      el('div', { class: 'bar' }, button('Back to letters', () => go('Letters'))),
    );
  }
  box.append(line);
}

export function drawGift(ed: Editor): void {
  ed.panel.append(
    title('Gift'),
    el('div', { class: 'bar gift-mode' }, button(mode === 'prepare' ? 'Open a gift' : 'Prepare a gift', () => {
      mode = mode === 'prepare' ? 'open' : 'prepare';
      ed.redraw(false);
    }, { cls: 'quiet' })),
  );
  const box = el('div', { class: 'gift' });
  ed.panel.append(box);
  if (mode === 'open') openMode(ed, box);
  else prepareMode(ed, box);
}
