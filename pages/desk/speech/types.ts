// The speech bubble's shapes, apart from its logic so the behaviour's types
// can name them without importing the behaviour.
import type { PlaceholderNames } from '../../shared';

/** A bubble button: its label, what a click does, and an optional class. */
export type BubbleButton = readonly [label: string, action: () => void, cls?: string];

export interface SayOptions {
  force?: boolean;
  asking?: boolean;
  buttons?: readonly BubbleButton[];
  kind?: 'note' | 'live';
  head?: string;
  /** Show the text exactly as given (owner's and partner's words, reminders). */
  literal?: boolean;
  partner?: boolean;
  waiting?: boolean;
  grump?: boolean;
  dragonLine?: boolean;
  /** Show the ✓ mark-read button. */
  readable?: boolean;
  /** May replace an open reply box. */
  replaceInput?: boolean;
}

/** What the view puts on screen; every string is shown as text. */
export interface BubbleContent {
  words: string;
  head: string;
  buttons: Array<{ label: string; cls?: string; run: () => void }>;
  note: boolean;
  live: boolean;
  long: boolean;
  asking: boolean;
  markRead: boolean;
}

/** The one-line form that can take the bubble's buttons' place. */
export interface ReplyForm {
  /** A password field (the typed word is not shown). */
  secret?: boolean;
  maxLength: number;
  /** The field's accessible label. */
  label: string;
  placeholder?: string;
  /** The submit button's text and accessible label. */
  button: string;
  buttonLabel?: string;
}

/** The partner reply box. */
export const REPLY_FORM: ReplyForm = { maxLength: 180, label: 'reply', placeholder: 'reply…', button: 'Send', buttonLabel: 'Send reply' };

/** The bubble's DOM side; the page's view and the tests' recorder implement it. */
export interface BubbleView {
  show(content: BubbleContent): void;
  hide(): void;
  wobble(): void;
  /** The window's focus is inside the bubble (a button or the reply box). */
  focusInside(): boolean;
  /** The "+N" badge of waiting messages; 0 removes it. */
  unread(n: number): void;
  /** Clears any sky-note drawing. */
  clearDrawing(): void;
  /**
   * Replaces the buttons by a one-line form (the reply box unless `form`
   * says otherwise) and focuses it. `send` gets the typed text on Enter or
   * the button; Escape calls `cancel`.
   */
  reply(send: (text: string) => void, cancel: () => void, form?: ReplyForm): void;
  /** The reply box says why the reply did not go; focuses it again. */
  replyProblem(message: string): void;
  /** While busy the form's button is disabled and its field cleared; afterwards the field has focus again. */
  replyBusy(busy: boolean): void;
  /** Replaces the words on show, keeping the buttons or the form. */
  retell(words: string): void;
}

export interface SpeechDeps {
  view: BubbleView;
  names: () => PlaceholderNames;
  /** Called whenever the bubble's content or size changed (the layout re-measures). */
  changed?: () => void;
}

/** The pet's lines, as the pet context hands them to scenes and features. */
export interface SpeechLines {
  /** Shows a line in the bubble; false when refused (see the speech module for the options). */
  say(text: string, seconds?: number, opts?: SayOptions): boolean;
  ask(text: string, buttons: readonly BubbleButton[], seconds?: number): boolean;
  hush(): void;
  chat(text: string, seconds?: number): boolean;
  backgroundChat(text: string, seconds?: number): boolean;
  pokeBubble(): void;
}

export interface Speech extends SpeechLines {
  /**
   * Opens the reply box on the bubble on show (a live message's "Reply").
   * `queue` hands the text to the partner link; false when it was not queued.
   */
  openReply(queue: (text: string) => boolean): void;
  /** Opens a form on the bubble on show; Escape hushes it. */
  openForm(form: ReplyForm, send: (text: string) => void): void;
  /** Replaces the words on show and keeps the buttons or the form. */
  retell(text: string): void;
  /** While busy the open form's button is disabled and its field cleared; afterwards its field has focus. */
  formBusy(busy: boolean): void;
  /** The bubble's time runs down; part of the step's timers. */
  tick(dt: number): void;
  /** Shown, asking or long, the pet neither small nor tucked, and the cursor on it or focus inside. */
  inUse(): boolean;
  /** A bubble is on show. */
  readonly shown: boolean;
  readonly asking: boolean;
  readonly long: boolean;
  readonly kind: 'note' | 'live' | '';
  /** The text on show (after placeholders). */
  readonly words: string;
}
