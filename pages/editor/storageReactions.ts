// What the editor does when another window (the pet window, another editor,
// the cloud code) changes the shared storage. The first matching row wins.
import { STORAGE_KEYS } from '../shared';
import type { PageName } from './pageTable';

export type EditorReaction =
  | { kind: 'dnd' }
  | { kind: 'theme' }
  | { kind: 'pair'; redrawTogether: boolean; redrawPlan: boolean }
  | { kind: 'redraw' }
  | { kind: 'refreshShelf' }
  | { kind: 'linkStatus' }
  | { kind: 'refreshMessages' }
  | { kind: 'partnerStatus' }
  | { kind: 'refreshTogether' }
  | { kind: 'redrawKeepScroll' }
  | { kind: 'none' };

export interface EditorView {
  page: PageName;
  /** The Our jar shelf is on screen. */
  shelf: boolean;
  skyEditor: boolean;
  messagesList: boolean;
  /** Together drafts exist. */
  drafts: boolean;
  /** The focus is in a text field, text area, selection list or a button of the panel. */
  editing: boolean;
}

const PAIR_KEYS = new Set<string>([STORAGE_KEYS.cloudProfile, STORAGE_KEYS.pair, STORAGE_KEYS.cloudSession]);
const SHELF_KEYS = new Set<string>([STORAGE_KEYS.keepsakes, STORAGE_KEYS.outbox, STORAGE_KEYS.outboxSent, STORAGE_KEYS.inbox, STORAGE_KEYS.cloudHistoryChanged, STORAGE_KEYS.cloudOutgoingChanged, STORAGE_KEYS.cloudChanged]);
const TOGETHER_REFRESH = new Set<string>([STORAGE_KEYS.cloudChanged, STORAGE_KEYS.cloudOutgoingChanged, STORAGE_KEYS.outbox, STORAGE_KEYS.outboxSent]);
const TOGETHER_REDRAW = new Set<string>([STORAGE_KEYS.link, STORAGE_KEYS.partner, STORAGE_KEYS.sentReminders, STORAGE_KEYS.tasks, STORAGE_KEYS.inbox, STORAGE_KEYS.cloudStatus, STORAGE_KEYS.pairPaused]);
const PLAN_REDRAW = new Set<string>([STORAGE_KEYS.reminders, STORAGE_KEYS.tasks, STORAGE_KEYS.personalTasks]);

/** The reaction to a change of `key` (null: all of storage was cleared). */
export function editorReaction(key: string | null, v: EditorView): EditorReaction {
  if (key === STORAGE_KEYS.dnd) return { kind: 'dnd' };
  if (key === STORAGE_KEYS.theme) return { kind: 'theme' };
  if (key === null || PAIR_KEYS.has(key)) {
    const session = key === STORAGE_KEYS.cloudSession;
    return { kind: 'pair', redrawTogether: !(session && v.drafts), redrawPlan: !session };
  }
  if (v.shelf) {
    if (key === STORAGE_KEYS.pairPaused) return { kind: 'redraw' };
    return SHELF_KEYS.has(key) ? { kind: 'refreshShelf' } : { kind: 'none' };
  }
  const together = v.page === 'Together';
  if (together && key === STORAGE_KEYS.link) return { kind: 'linkStatus' };
  if (together && v.skyEditor && key !== STORAGE_KEYS.pairPaused) return { kind: 'none' };
  if (v.messagesList && (key === STORAGE_KEYS.cloudHistoryChanged || key === STORAGE_KEYS.inbox)) return { kind: 'refreshMessages' };
  if (together && key === STORAGE_KEYS.partner) return { kind: 'partnerStatus' };
  if (together && (key === STORAGE_KEYS.cloudStatus || key === STORAGE_KEYS.sentReminders || key === STORAGE_KEYS.tasks)) return { kind: 'none' };
  if (together && TOGETHER_REFRESH.has(key)) return { kind: 'refreshTogether' };
  const redraw =
    (together && TOGETHER_REDRAW.has(key)) || (v.page === 'Plan' && PLAN_REDRAW.has(key)) || (v.page === 'Memories' && key === STORAGE_KEYS.jar);
  if (redraw && !v.editing) return { kind: 'redrawKeepScroll' };
  return { kind: 'none' };
}
