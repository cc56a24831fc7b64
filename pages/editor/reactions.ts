// The Behaviour section: a lab to try any move and face on the preview, and
// the editor of the reaction cards the desk pet draws from.
import { STORAGE_KEYS, ACTIONS, defaultCards, el, MOODS, SAY_LENGTH, SYMBOLS, TRIGGERS, type ReactionCard, type Trigger } from '../shared';
import { attrs, button, select, statusLine } from './controls';
import type { Editor } from './editor';
import { isDeskActivity } from './preview/logic';
import { addCard, canAdd, cardEntry, keyLabel, LIST_AS_SELECT, positionsOf, removeCard, undoRemove, type Removed } from './reactionCards';

const SAMPLE_FACES = ['happy', 'shy', 'wink', 'love', 'pout', 'furious'] as const;

// Kept while the window is open.
let trigger: Trigger = 'poke';
let selected = 0;
let labMove = 'wave';
let labFace = 'happy';

function playOnDesk(ed: Editor, action: string): HTMLButtonElement {
  const b = button('Play on desk', () => ed.askDesk(STORAGE_KEYS.ask, { scene: action, at: ed.clock.now() }), { icon: 'robot', cls: 'play-desk' });
  b.hidden = !isDeskActivity(action);
  return b;
}

function playCard(ed: Editor, c: ReactionCard): void {
  ed.preview.tryOut({ do: c.do, mood: c.mood, emote: c.emote, say: c.say });
}

function lab(ed: Editor): HTMLElement {
  const faces = attrs(el('div', { class: 'face-samples' }), { role: 'group', 'aria-label': 'Try an expression' });
  let desk = playOnDesk(ed, labMove);
  const moveSel = select('Try a move', ACTIONS.map((a) => ({ value: a, label: keyLabel(a) })), labMove, (v) => {
    labMove = v;
    go();
  });
  const faceSel = select('Try a face', MOODS.map((m) => ({ value: m, label: keyLabel(m) })), labFace, (v) => {
    labFace = v;
    go();
  });
  const mark = () => {
    for (const b of faces.querySelectorAll('button')) attrs(b, { 'aria-pressed': b.dataset['mood'] === labFace ? 'true' : 'false' });
    const next = playOnDesk(ed, labMove);
    desk.replaceWith(next);
    desk = next;
    (faceSel.querySelector('select') as HTMLSelectElement).value = labFace;
  };
  const go = () => {
    mark();
    ed.preview.tryOut({ do: labMove, mood: labFace });
  };
  for (const m of SAMPLE_FACES) {
    const b = el('button', { type: 'button', class: 'face-sample', title: keyLabel(m) }, ed.preview.faceStamp(m), el('span', { text: keyLabel(m) }));
    b.dataset['mood'] = m;
    b.addEventListener('click', () => {
      labFace = m;
      go();
    });
    faces.append(b);
  }
  mark();
  return el(
    'section',
    { class: 'group reaction-lab' },
    el('h3', { text: 'Try a reaction' }),
    faces,
    el('div', { class: 'bar' }, moveSel, faceSel, button('Preview', go, { icon: 'play' }), desk),
  );
}

function reactionsGroup(ed: Editor): HTMLElement {
  const cards = () => ed.cfg.cards;
  const addBtn = button('Add reaction', () => {
    const i = addCard(cards(), trigger);
    if (i === null) return;
    selected = i;
    ed.requestSave();
    draw();
    editor.querySelector('select')?.focus();
  }, { icon: 'plus' });
  const trig = select('When this happens', TRIGGERS.map(([k, text]) => ({ value: k, label: text })), trigger, (v) => {
    trigger = v as Trigger;
    selected = 0;
    draw();
  }, { cls: 'field trigger' });
  const list = attrs(el('div', { class: 'reaction-list' }), { role: 'group', 'aria-label': 'Saved reactions' });
  const editor = el('div', { class: 'reaction-editor' });
  const notice = attrs(el('div', { class: 'bar reaction-notice' }), { role: 'status' });

  const draw = (keepNotice = false, focusList: 'select' | number | null = null) => {
    if (!keepNotice) notice.replaceChildren();
    const pos = positionsOf(cards(), trigger);
    selected = pos.length ? Math.min(Math.max(0, selected), pos.length - 1) : 0;
    addBtn.disabled = !canAdd(cards());
    if (!canAdd(cards())) notice.replaceChildren(el('span', { text: 'Remove a reaction to make space for a new one.' }));
    // The saved list.
    list.replaceChildren();
    list.hidden = pos.length < 2;
    if (pos.length > LIST_AS_SELECT - 1) {
      const s = select('Saved reaction', pos.map((p, i) => ({ value: String(i), label: cardEntry(cards()[p]!, i) })), String(selected), (v) => {
        selected = Number(v);
        draw(false, 'select');
      });
      list.append(s);
      if (focusList === 'select') s.querySelector('select')?.focus();
    } else {
      pos.forEach((p, i) => {
        const b = button(cardEntry(cards()[p]!, i), () => {
          selected = i;
          draw(false, i);
          playCard(ed, cards()[positionsOf(cards(), trigger)[i]!]!);
        });
        attrs(b, { 'aria-pressed': i === selected ? 'true' : 'false' });
        list.append(b);
        if (focusList === i) queueMicrotask(() => b.focus());
      });
    }
    // The card editor.
    editor.replaceChildren();
    const at = pos[selected];
    if (at === undefined) {
      editor.append(el('p', { class: 'empty', text: 'No special reaction yet. Add one to make this moment yours.' }));
      return;
    }
    const card = cards()[at]!;
    let desk = playOnDesk(ed, card.do);
    const rename = () => {
      const entry = cardEntry(card, selected);
      const opt = list.querySelector(`option[value="${selected}"]`);
      if (opt) opt.textContent = entry;
      else {
        const b = list.querySelectorAll('button')[selected];
        if (b) b.textContent = entry;
      }
    };
    const field = (label: string, values: readonly string[], key: 'do' | 'mood' | 'emote') =>
      select(label, [{ value: '', label: 'None' }, ...values.map((v) => ({ value: v, label: keyLabel(v) }))], card[key], (v) => {
        (card as unknown as Record<string, string>)[key] = v;
        ed.requestSave();
        playCard(ed, card);
        if (key === 'do') {
          const next = playOnDesk(ed, card.do);
          desk.replaceWith(next);
          desk = next;
        }
        rename();
      });
    const sayId = 'reaction-say';
    const say = el('input', { type: 'text', id: sayId, maxLength: SAY_LENGTH, placeholder: 'A few words, if you like', autocomplete: 'off' });
    say.value = card.say;
    say.addEventListener('input', () => {
      card.say = say.value;
      ed.requestSave();
    });
    editor.append(
      el('div', { class: 'reaction-fields' }, field('Movement', ACTIONS, 'do'), field('Face', MOODS, 'mood'), field('Symbol', SYMBOLS, 'emote')),
      el('label', { class: 'field', htmlFor: sayId }, el('span', { class: 'label', text: 'What I say' }), say),
      el(
        'div',
        { class: 'reaction-footer' },
        el('p', { class: 'note', text: 'Use {owner} for your name or {giver} for your partner.' }),
        button('Remove', () => {
          const r = removeCard(cards(), trigger, selected);
          if (!r) return;
          ed.requestSave();
          draw();
          undoNotice(r);
        }),
        desk,
        button('Preview', () => playCard(ed, card), { icon: 'play', cls: 'primary' }),
      ),
    );
  };
  const undoNotice = (r: Removed) => {
    const undo = button('Undo', () => {
      selected = undoRemove(cards(), r);
      ed.requestSave();
      draw();
    }, { icon: 'home' });
    notice.replaceChildren(el('span', { text: 'Reaction removed.' }), undo);
    undo.focus();
  };
  draw();
  return el(
    'section',
    { class: 'group reactions' },
    el('h3', { text: 'How I react' }),
    el('p', { text: 'Choose a moment. Add a few reactions and I’ll surprise you with one.' }),
    el('div', { class: 'bar trigger-row' }, trig, addBtn),
    list,
    editor,
    notice,
  );
}

function resetBar(ed: Editor): HTMLElement {
  const bar = el('div', { class: 'bar reset-cards' });
  const idle = () => {
    bar.replaceChildren(button('Restore original reactions', ask, { icon: 'home' }));
  };
  const ask = () => {
    const cancel = button('Cancel', idle);
    bar.replaceChildren(
      el('span', { text: 'Replace all your custom reactions?' }),
      button('Restore all', () => {
        ed.cfg.cards = defaultCards();
        selected = 0;
        ed.requestSave();
        ed.redraw(true);
      }, { cls: 'danger' }),
      cancel,
    );
    cancel.focus();
  };
  idle();
  return bar;
}

export function drawReactions(ed: Editor, box: HTMLElement): void {
  box.append(lab(ed), reactionsGroup(ed), resetBar(ed));
  void statusLine;
}
