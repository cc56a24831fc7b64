import { describe, expect, it, vi } from 'vitest';
import { createAutosave } from './autosave';
import { hourOfDay, minutes, percent } from './formats';
import { deepLinkTarget, DEEP_LINK_NAMES, firstPage } from './pageTable';
import { editorReaction, type EditorView } from './storageReactions';
import { accentTokens, shownTheme } from './theme';

describe('autosave', () => {
  it('saves a burst once, and a pending save at once when flushed', () => {
    vi.useFakeTimers();
    const save = vi.fn();
    const a = createAutosave(save);
    a.request();
    vi.advanceTimersByTime(40);
    a.request();
    vi.advanceTimersByTime(40);
    a.request();
    vi.advanceTimersByTime(89);
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(save).toHaveBeenCalledTimes(1);
    a.request();
    expect(a.flush()).toBe(true);
    expect(save).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(200);
    expect(save).toHaveBeenCalledTimes(2);
    expect(a.flush()).toBe(false);
    vi.useRealTimers();
  });
});

describe('navigation', () => {
  it('knows the eight places of the host’s section table, and nothing else', () => {
    expect([...DEEP_LINK_NAMES].sort()).toEqual(['desk', 'our-jar', 'plan-draft', 'reminder', 'sky', 'sky-reply', 'task', 'together']);
    expect(deepLinkTarget('desk')).toMatchObject({ page: 'Personalize', personalize: 'Desk' });
    expect(deepLinkTarget('reminder')).toMatchObject({ page: 'Plan', plan: 'Reminders', focus: 'remind-text' });
    for (const odd of ['', 'Desk', 'toString', '__proto__', 'desk ']) expect(deepLinkTarget(odd)).toBeNull();
  });

  it('chooses the first page', () => {
    const f = { connectFlag: false, serviceConfigured: false, signedIn: false, pairConnected: false };
    expect(firstPage(f)).toBe('Personalize');
    expect(firstPage({ ...f, connectFlag: true })).toBe('Connect');
    expect(firstPage({ ...f, serviceConfigured: true })).toBe('Connect');
    expect(firstPage({ ...f, serviceConfigured: true, signedIn: true, pairConnected: true })).toBe('Together');
  });
});

describe('storage reactions', () => {
  const view = (v: Partial<EditorView>): EditorView => ({ page: 'Personalize', shelf: false, skyEditor: false, messagesList: false, drafts: false, editing: false, ...v });
  it.each([
    ['nibbo.dnd', {}, 'dnd'],
    ['nibbo.theme', { page: 'Plan' }, 'theme'],
    ['nibbo.tasks', { page: 'Plan' }, 'redrawKeepScroll'],
    ['nibbo.tasks', { page: 'Plan', editing: true }, 'none'],
    ['nibbo.tasks', { page: 'Personalize' }, 'none'],
    ['nibbo.cfg', { page: 'Personalize' }, 'none'],
    ['nibbo.jar', { page: 'Memories' }, 'redrawKeepScroll'],
    ['nibbo.keepsakes', { page: 'Memories', shelf: true }, 'refreshShelf'],
    ['nibbo.rem', { page: 'Memories', shelf: true }, 'none'],
    ['nibbo.inbox', { page: 'Memories', shelf: true }, 'refreshShelf'],
    ['nibbo.link', { page: 'Together' }, 'linkStatus'],
    ['nibbo.tasks', { page: 'Together' }, 'none'],
    ['nibbo.inbox', { page: 'Together', skyEditor: true }, 'none'],
    ['nibbo.outbox', { page: 'Together' }, 'refreshTogether'],
  ] as const)('%s on %o → %s', (key, v, kind) => {
    expect(editorReaction(key, view(v)).kind).toBe(kind);
  });
  it('keeps Together drafts through a session change but redraws for a pair change', () => {
    expect(editorReaction('nibbo.cloud.session', view({ page: 'Together', drafts: true }))).toEqual({ kind: 'pair', redrawTogether: false, redrawPlan: false });
    expect(editorReaction(null, view({ drafts: true }))).toEqual({ kind: 'pair', redrawTogether: true, redrawPlan: true });
  });
});

describe('formats and theme', () => {
  it.each([
    [percent(0.6), '60%'],
    [minutes(45), '45 min'],
    [minutes(60), '1 h'],
    [minutes(90), '1.5 h'],
    [`every ${minutes(90)}`, 'every 1.5 h'],
    [hourOfDay(23.5), '23:30'],
    [hourOfDay(24.5), '0:30'],
    [hourOfDay(25), '1:00'],
    [hourOfDay(27), '3:00'],
  ])('%s', (got, want) => expect(got).toBe(want));

  it('follows the system only for "system", and takes the sky hue from the accent', () => {
    expect(shownTheme('system', true)).toBe('dark');
    expect(shownTheme('light', true)).toBe('light');
    expect(accentTokens('#b7a3ee')).toEqual({ hue: 256, sat: 69 });
    expect(accentTokens('#ff0000')).toEqual({ hue: 0, sat: 70 });
    expect(accentTokens('#808080')).toEqual({ hue: 0, sat: 25 });
  });
});
