// What the editor does when another window (the pet window, another editor,
// the cloud code) changes the shared storage. The first matching row wins.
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

const PAIR_KEYS = new Set(['nibbo.cloud.profile', 'nibbo.pair', 'nibbo.cloud.session']);
const SHELF_KEYS = new Set(['nibbo.keepsakes', 'nibbo.outbox', 'nibbo.cloud.historyChanged', 'nibbo.cloud.outgoingChanged', 'nibbo.cloud.changed']);
const TOGETHER_REFRESH = new Set(['nibbo.cloud.changed', 'nibbo.cloud.outgoingChanged', 'nibbo.outbox', 'nibbo.outbox.sent']);
const TOGETHER_REDRAW = new Set(['nibbo.link', 'nibbo.partner', 'nibbo.remOut', 'nibbo.tasks', 'nibbo.inbox', 'nibbo.cloud.status', 'nibbo.pair.paused']);
const PLAN_REDRAW = new Set(['nibbo.rem', 'nibbo.tasks', 'nibbo.personalTasks']);

/** The reaction to a change of `key` (null: all of storage was cleared). */
export function editorReaction(key: string | null, v: EditorView): EditorReaction {
  if (key === 'nibbo.dnd') return { kind: 'dnd' };
  if (key === 'nibbo.theme') return { kind: 'theme' };
  if (key === null || PAIR_KEYS.has(key)) {
    const session = key === 'nibbo.cloud.session';
    return { kind: 'pair', redrawTogether: !(session && v.drafts), redrawPlan: !session };
  }
  if (v.shelf) {
    if (key === 'nibbo.pair.paused') return { kind: 'redraw' };
    return SHELF_KEYS.has(key) ? { kind: 'refreshShelf' } : { kind: 'none' };
  }
  const together = v.page === 'Together';
  if (together && key === 'nibbo.link') return { kind: 'linkStatus' };
  if (together && v.skyEditor && key !== 'nibbo.pair.paused') return { kind: 'none' };
  if (v.messagesList && (key === 'nibbo.cloud.historyChanged' || key === 'nibbo.inbox')) return { kind: 'refreshMessages' };
  if (together && key === 'nibbo.partner') return { kind: 'partnerStatus' };
  if (together && (key === 'nibbo.cloud.status' || key === 'nibbo.remOut' || key === 'nibbo.tasks')) return { kind: 'none' };
  if (together && TOGETHER_REFRESH.has(key)) return { kind: 'refreshTogether' };
  const redraw =
    (together && TOGETHER_REDRAW.has(key)) || (v.page === 'Plan' && PLAN_REDRAW.has(key)) || (v.page === 'Memories' && key === 'nibbo.jar');
  if (redraw && !v.editing) return { kind: 'redrawKeepScroll' };
  return { kind: 'none' };
}
