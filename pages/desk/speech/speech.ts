// The pet's one speech bubble: when a line may show, how long it stays, its
// variants, and the throttled chatter. Logic only: the page gives it a view
// that writes the bubble's DOM (always as text, never as markup).
import { fillPlaceholders } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import { REPLY_FORM, type BubbleButton, type BubbleView, type ReplyForm, type SayOptions, type Speech, type SpeechDeps } from './types';

export type { BubbleButton, BubbleContent, BubbleView, ReplyForm, SayOptions, Speech, SpeechDeps } from './types';

/** Time a line stays when its caller gives none. */
export function sayDuration(text: string): number {
  return Math.max(2.6, 1.4 + 0.075 * text.length);
}

/** The `long` class: more than 70 characters or more than four lines. */
export function isLongText(text: string): boolean {
  return text.length > 70 || text.split('\n').length > 4;
}

/** Text the reply box shows when the partner link did not take the reply. */
export const REPLY_FAILED = 'Could not queue the reply. Try again.';

/** Seconds between two background chatter lines. */
export const CHATTER_GAP_MS = 45_000;

/** Offers that come from the partner. */
export function isPartnerOffer(offer: { kind: string; [k: string]: unknown } | null): boolean {
  if (!offer) return false;
  if (offer['live'] === true) return true;
  if (offer.kind === 'rem' && offer['partner'] === true) return true;
  return offer.kind === 'gift' || offer.kind === 'sorry' || offer.kind === 'reconcile';
}

/** A partner scene: one the partner's moments play. */
export function isPartnerScene(name: string): boolean {
  return name.startsWith('r_') || name === 'chest';
}

/**
 * Whether a line may show now: the refusal rules (tucked, small, call,
 * do-not-disturb, the dragon's line, a partner bubble or a quiet mode, the
 * reply box). Null when refused; else whether it asks and is partner-ish.
 */
function lineAllowed(b: Behaviour, o: SayOptions): { asks: boolean; partnerish: boolean } | null {
  const { state: S, ui, ctx } = b;
  const asks = o.asking === true || (o.buttons !== undefined && o.buttons.length > 0);
  const partnerish =
    o.partner === true ||
    o.waiting === true ||
    o.grump === true ||
    o.kind === 'live' ||
    isPartnerOffer(S.offer) ||
    isPartnerScene(b.life.scene);
  const direct = S.directT > 0;
  const mode = ctx.mode();
  if (S.tucked) return null;
  if (ui.small && !asks) return null;
  if (S.call && !partnerish) return null;
  if (S.dnd && (partnerish || (!asks && !o.kind && !direct))) return null;
  if (S.dragonLine && !o.force && !asks && !o.kind) return null;
  if (!partnerish && !o.force && (S.partnerBubble || (!direct && mode !== ''))) return null;
  if (ui.replyOpen && !o.replaceInput) return null;
  return { asks, partnerish };
}

/** Builds the bubble over the behaviour and installs it in the pet context. */
export function createSpeech(b: Behaviour, deps: SpeechDeps): Speech {
  const { state: S, ui, ctx } = b;
  const view = deps.view;
  let shown = false;
  let asking = false;
  let long = false;
  let kind: 'note' | 'live' | '' = '';
  let words = '';

  const changed = () => deps.changed?.();

  const hush = (): void => {
    S.sayT = 0;
    S.grumpBubble = S.waitingBubble = S.partnerBubble = S.dragonLine = false;
    const was = shown;
    shown = asking = long = false;
    kind = '';
    words = '';
    ui.bubble = false;
    ui.replyOpen = false;
    if (!was) return;
    view.clearDrawing();
    view.unread(0);
    view.hide();
    changed();
  };

  const say = (text: string, seconds?: number, o: SayOptions = {}): boolean => {
    const allowed = lineAllowed(b, o);
    if (allowed === null) return false;
    const { asks, partnerish } = allowed;

    const names = deps.names();
    const fill = (t: string) => fillPlaceholders(t, names);
    S.partnerBubble = partnerish;
    words = o.literal ? String(text) : fill(String(text));
    long = isLongText(words);
    asking = asks;
    kind = o.kind ?? '';
    shown = true;
    ui.bubble = true;
    // A new line replaces the reply box, if one was open.
    ui.replyOpen = false;
    const offerLive = S.offer !== null && S.offer['live'] === true;
    view.clearDrawing();
    view.show({
      words,
      head: o.head ? fill(o.head) : '',
      buttons: (o.buttons ?? []).map(([label, run, cls]) => ({ label: fill(label), run, ...(cls ? { cls } : {}) })),
      note: kind === 'note',
      live: kind === 'live',
      long,
      asking,
      markRead: kind === 'live' || offerLive || o.readable === true,
    });
    S.sayT = seconds ?? sayDuration(words);
    S.grumpBubble = o.grump === true;
    S.waitingBubble = o.waiting === true;
    S.dragonLine = o.dragonLine === true;
    changed();
    return true;
  };

  const inUse = (): boolean =>
    shown &&
    (asking || long) &&
    !ui.small &&
    !S.tucked &&
    (b.placement.over || b.placement.nearControl || view.focusInside());

  const speech: Speech = {
    say,
    ask(text, buttons, seconds = 8) {
      const wrapped = buttons.map(([label, action, cls]): BubbleButton => [
        label,
        () => {
          hush();
          action();
        },
        cls,
      ]);
      return say(text, seconds, { asking: true, buttons: wrapped });
    },
    hush,
    chat(text, seconds) {
      if (b.random() >= b.cfg().personality.chatty) return false;
      return say(text, seconds);
    },
    backgroundChat(text, seconds) {
      const now = b.clock.now();
      if (ctx.mode() !== '' || S.offer !== null || shown || now < S.chatterAfter) return false;
      if (!say(text, seconds)) return false;
      S.chatterAfter = now + CHATTER_GAP_MS;
      return true;
    },
    pokeBubble() {
      if (shown) view.wobble();
    },
    openReply: (queue) => speech.openForm(REPLY_FORM, replySender(speech, view, queue)),
    openForm(form: ReplyForm, send: (text: string) => void) {
      if (!shown) return;
      ui.replyOpen = true;
      S.sayT = 1e9;
      asking = true;
      view.reply(send, hush, form);
      changed();
    },
    formBusy(busy) {
      if (ui.replyOpen) view.replyBusy(busy);
    },
    retell(text) {
      if (!shown) return;
      words = text;
      long = isLongText(words);
      view.retell(words);
      changed();
    },
    tick(dt) {
      if (!shown || S.sayT <= 0) return;
      if (inUse()) return;
      if (S.partnerBubble && asking && (ui.small || S.tucked)) return;
      S.sayT = Math.max(0, S.sayT - dt);
      if (S.sayT <= 0) hush();
    },
    inUse,
    get shown() {
      return shown;
    },
    get asking() {
      return asking;
    },
    get long() {
      return long;
    },
    get kind() {
      return kind;
    },
    get words() {
      return words;
    },
  };

  speakThrough(b, speech);
  return speech;
}

/** What the reply box's Enter does: nothing typed or not queued says so in the box; queued, the bubble says so. */
function replySender(speech: Speech, view: BubbleView, queue: (text: string) => boolean): (typed: string) => void {
  return (typed) => {
    const text = typed.trim();
    if (text === '') {
      view.replyProblem('');
      return;
    }
    if (!queue(text)) {
      view.replyProblem(REPLY_FAILED);
      return;
    }
    speech.say('Reply queued', 1.2, { force: true, partner: true, replaceInput: true });
  };
}

/** The pet context's lines and the step's bubble timer go through the speech from now on. */
function speakThrough(b: Behaviour, speech: Speech): void {
  const { ctx } = b;
  ctx.say = (text, seconds, opts) => speech.say(text, seconds, opts as SayOptions | undefined);
  ctx.ask = (text, buttons, seconds) => speech.ask(text, buttons as readonly BubbleButton[], seconds);
  ctx.hush = () => speech.hush();
  ctx.chat = (text, seconds) => speech.chat(text, seconds);
  ctx.backgroundChat = (text, seconds) => speech.backgroundChat(text, seconds);
  ctx.pokeBubble = () => speech.pokeBubble();
  b.bubbleTick = (dt) => speech.tick(dt);
  b.speech = speech;
}
