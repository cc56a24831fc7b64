// DOM-free. What the pet menu holds: the model it is built from, the items of
// its main page with their conditions, the eight games, where the menu stands
// beside or above the pet, and how the keys move focus in it.
import type { LinkState } from '../../link';
import { clamp, PARTNER_GESTURES, PARTNER_GIFTS, PARTNER_MOODS } from '../../shared';

export interface Game {
  name: string;
  label: string;
  icon: string;
}

/** The games in key order 1 to 8. */
export const GAMES: readonly Game[] = [
  { name: 'highfive', label: 'High five', icon: 'hand' },
  { name: 'peek', label: 'Peekaboo', icon: 'senses' },
  { name: 'ball', label: 'Play ball', icon: 'ball' },
  { name: 'butterfly', label: 'Butterfly', icon: 'butterfly' },
  { name: 'dance', label: 'Dance', icon: 'dance' },
  { name: 'twirl', label: 'Twirl', icon: 'personality' },
  { name: 'hug', label: 'Hug', icon: 'hug' },
  { name: 'blowkiss', label: 'Kiss', icon: 'kiss' },
];


export interface MenuModel {
  name: string;
  play: boolean;
  dnd: boolean;
  paired: boolean;
  state: LinkState;
  peer: boolean;
  giver: string;
  away: boolean;
  ourAnger: boolean;
  /** "" without a focus session, "12 min left", or "break, 4 min". */
  focus: string;
  focusMin: number;
  tasks: number;
  quiet: boolean;
  muted: boolean;
  waitingGestures: number;
  visitPending: boolean;
  waitingWhispers: number;
  waitingMessages: number;
}

/** The live facts the model is made of. */
export interface MenuFacts extends Omit<MenuModel, 'play' | 'focus' | 'waitingGestures' | 'waitingWhispers' | 'waitingMessages'> {
  call: boolean;
  sulking: boolean;
  offerOn: boolean;
  /** The focus session: null without one; else its phase and ms left. */
  session: { phase: 'focus' | 'break'; leftMs: number } | null;
  gestures: number;
  whispers: number;
  messages: number;
}

export function focusText(session: MenuFacts['session']): string {
  if (!session) return '';
  const n = Math.max(1, Math.ceil(session.leftMs / 60000));
  return session.phase === 'focus' ? `${n} min left` : `break, ${n} min`;
}

export function buildModel(f: MenuFacts): MenuModel {
  const inbox = f.paired && !f.away;
  return {
    name: f.name,
    play: !f.away && !f.call && !f.sulking,
    dnd: f.dnd,
    paired: f.paired,
    state: f.state,
    peer: f.peer,
    giver: f.giver,
    away: f.away,
    ourAnger: f.ourAnger,
    focus: focusText(f.session),
    focusMin: f.focusMin,
    tasks: f.tasks,
    quiet: f.quiet,
    muted: f.muted,
    waitingGestures: f.paired && !f.offerOn ? f.gestures : 0,
    visitPending: f.visitPending,
    waitingWhispers: inbox ? f.whispers : 0,
    waitingMessages: inbox ? f.messages : 0,
  };
}

/** How the menu names the partner. */
export function partnerName(giver: string): string {
  const g = giver.trim();
  return g === '' || g.toLowerCase() === 'partner' ? 'your partner' : g;
}

/** The page actions items call; each is a callback of the menu. */
export type MenuAction =
  | 'gifts' | 'home' | 'acceptVisit' | 'visit' | 'ourJar' | 'together' | 'addTask' | 'remind' | 'games'
  | 'whisper' | 'startFocus' | 'stopFocus' | 'quiet' | 'myDesk' | 'jar' | 'night' | 'mute' | 'tasks' | 'customize'
  | 'playWaiting' | 'pickUpWhisper' | 'pickUpMessage' | 'corner' | 'dnd';

export interface MenuItem {
  action: MenuAction;
  label: string;
  icon: string;
  title?: string;
  /** Opens a page of the menu instead of closing it. */
  page?: boolean;
}

/** The waiting items above the grid. */
export function waitingItems(m: MenuModel): MenuItem[] {
  const out: MenuItem[] = [];
  if (m.waitingGestures > 0) out.push({ action: 'playWaiting', label: `Play next gesture (${m.waitingGestures})`, icon: 'love' });
  if (m.waitingWhispers > 0) {
    out.push({ action: 'pickUpWhisper', label: `Whispers (${m.waitingWhispers})`, icon: 'notes', title: 'Pick up a sealed whisper' });
  }
  if (m.waitingMessages > 0) {
    out.push({ action: 'pickUpMessage', label: `Messages (${m.waitingMessages})`, icon: 'notes', title: 'Open the next message' });
  }
  return out;
}

/** The "My desk" items (a page of their own when paired, inline otherwise). */
export function deskItems(m: MenuModel): MenuItem[] {
  const out: MenuItem[] = [
    { action: 'jar', label: 'My jar', icon: 'memories', title: 'Hold up my memory jar' },
    { action: 'night', label: 'Night', icon: 'night', title: 'Say good night' },
    m.muted
      ? { action: 'mute', label: 'Unmute chirps', icon: 'sound' }
      : { action: 'mute', label: 'Mute chirps', icon: 'muted' },
  ];
  if (m.tasks > 0) out.push({ action: 'tasks', label: `${m.tasks} left`, icon: 'check', title: 'See the next task' });
  return out;
}

/** The item grid of the main page, in order. */
export function gridItems(m: MenuModel): MenuItem[] {
  const who = partnerName(m.giver);
  const out: MenuItem[] = [];
  if (m.paired) {
    out.push({ action: 'gifts', label: 'Gifts & moods', icon: 'gift', title: 'More gestures, gifts and moods', page: true });
    if (m.away) out.push({ action: 'home', label: 'Home', icon: 'home', title: 'Call my pet home' });
    else if (m.visitPending) out.push({ action: 'acceptVisit', label: 'Accept visit', icon: 'visit' });
    else out.push({ action: 'visit', label: 'Visit', icon: 'visit', title: 'Ask to visit ' + who });
    out.push({ action: 'ourJar', label: 'Our jar', icon: 'love', title: 'Open your shared memories' });
  }
  const unread = m.waitingMessages + m.waitingWhispers;
  out.push({ action: 'together', label: unread > 0 ? `Together (${unread})` : 'Together', icon: 'together', title: 'Messages, drawings and shared plans' });
  out.push({ action: 'addTask', label: 'Add task', icon: 'check', page: true });
  out.push({ action: 'remind', label: 'Remind me', icon: 'reminders', page: true });
  if (m.play) out.push({ action: 'games', label: 'Play', icon: 'play', page: true });
  out.push({ action: 'whisper', label: 'Whisper', icon: 'thinking', title: 'Whisper to your pet' });
  out.push(
    m.focus
      ? { action: 'stopFocus', label: m.focus, icon: 'stop', title: 'Stop focusing' }
      : { action: 'startFocus', label: 'Focus', icon: 'clock', title: `Focus for ${m.focusMin} min, then a break` },
  );
  const quietTitle = 'Quiet my pet’s chatter and chirps. Partner messages still arrive.';
  out.push(m.quiet ? { action: 'quiet', label: 'End quiet mode', icon: 'together', title: quietTitle } : { action: 'quiet', label: 'Quiet mode', icon: 'quiet', title: quietTitle });
  if (m.paired) out.push({ action: 'myDesk', label: 'My desk', icon: 'robot', title: 'My jar, night, tasks and chirps', page: true });
  else out.push(...deskItems(m));
  out.push({ action: 'customize', label: 'Settings', icon: 'settings', title: 'Customize…' });
  return out;
}

/** The presence button of the partner box. */
export function presence(m: Pick<MenuModel, 'state' | 'peer'>): { state: 'online' | 'away' | 'offline'; text: string } {
  if (m.state === 'on') return m.peer ? { state: 'online', text: 'Online' } : { state: 'away', text: 'Away' };
  return { state: 'offline', text: m.state === 'connecting' ? 'Connecting…' : 'Reconnect' };
}

export type SendKind = 'gesture' | 'gift' | 'mood';

export interface SendButton {
  kind: SendKind;
  key: string;
  emoji: string;
  title: string;
}

/** The gestures the partner box has its own buttons for. */
const BOX_GESTURES = new Set(['hug', 'kiss', 'loveyou']);

/** The gifts-and-moods page: the other gestures and the gifts, then the moods (and clearing an anger). */
export function giftsPage(m: Pick<MenuModel, 'ourAnger'>): { gifts: SendButton[]; moods: SendButton[] } {
  const gifts: SendButton[] = [
    ...PARTNER_GESTURES.filter((g) => !BOX_GESTURES.has(g.key)).map((g) => ({
      kind: 'gesture' as const, key: g.key, emoji: g.emoji, title: g.key === 'needhug' ? g.label : 'Send ' + g.label,
    })),
    ...PARTNER_GIFTS.map((g) => ({ kind: 'gift' as const, key: g.key, emoji: g.emoji, title: 'Give ' + g.name })),
  ];
  const moods: SendButton[] = PARTNER_MOODS.map((x) => ({ kind: 'mood' as const, key: x.key, emoji: x.emoji, title: 'I feel ' + x.label }));
  if (m.ourAnger) moods.push({ kind: 'mood', key: 'clear', emoji: '×', title: 'Clear my mood' });
  return { gifts, moods };
}

/** Where focus goes when the main page opens. */
export function firstFocus(m: MenuModel): 'note' | 'games' | 'grid' {
  if (m.paired) return 'note';
  return m.play ? 'games' : 'grid';
}

// ---- placement ----

export const MENU_MAX_WIDTH = 277;

export interface MenuPlaceInput {
  pageWidth: number;
  pageHeight: number;
  /** The pet's head: page x and y, and half the canvas width. */
  x: number;
  headY: number;
  half: number;
  menuWidth: number;
  menuHeight: number;
}

export interface MenuPlace {
  position: 'left' | 'right' | 'above';
  left: number;
  top: number;
  /** The pet's scale while the menu stands above it. */
  zoom: number;
  maxHeight: number;
}

export function menuWidth(pageWidth: number): number {
  return Math.min(MENU_MAX_WIDTH, pageWidth - 10);
}

/** The menu's height limit: the page less a reserve for the pet when it stands above. */
export function menuMaxHeight(pageHeight: number, above: boolean): number {
  const reserve = above ? Math.min(96, Math.round(0.32 * pageHeight)) : 0;
  return Math.max(80, pageHeight - 12 - reserve);
}

/** Beside the pet on the roomier side when either side fits it, else above with the pet shrunk. */
export function placeMenu(i: MenuPlaceInput): MenuPlace {
  const roomRight = i.pageWidth - i.x - i.half - 10;
  const roomLeft = i.x - i.half - 10;
  const inside = (left: number, top: number) => ({
    left: clamp(left, 6, Math.max(6, i.pageWidth - i.menuWidth - 6)),
    top: clamp(top, 6, Math.max(6, i.pageHeight - i.menuHeight - 6)),
  });
  if (Math.max(roomLeft, roomRight) >= i.menuWidth + 6) {
    const right = roomRight >= roomLeft;
    const left = right ? i.x + i.half + 10 : i.x - i.half - 10 - i.menuWidth;
    return { position: right ? 'right' : 'left', ...inside(left, i.headY - i.menuHeight + 46), zoom: 1, maxHeight: menuMaxHeight(i.pageHeight, false) };
  }
  // The pet shrinks by as much as the menu, cut to its height limit and kept inside the page, overlaps its head.
  const maxHeight = menuMaxHeight(i.pageHeight, true);
  const height = Math.min(i.menuHeight, maxHeight);
  const top = clamp(i.headY - height - 10, 6, Math.max(6, i.pageHeight - height - 6));
  const zoom = clamp((i.pageHeight - top - height - 10) / (i.pageHeight - i.headY), 0.12, 1);
  const left = clamp(i.x - i.menuWidth / 2, 6, Math.max(6, i.pageWidth - i.menuWidth - 6));
  return { position: 'above', left, top, zoom, maxHeight };
}

// ---- keys ----

/** The index that gets focus after `key` from `index` among `count` controls; null when the key does not move focus. */
export function moveFocus(index: number, count: number, key: string, shift: boolean, inTextField: boolean): number | null {
  if (count <= 0) return null;
  const wrap = (n: number) => ((n % count) + count) % count;
  const from = index < 0 ? (shift ? 0 : -1) : index;
  if (key === 'Tab') return wrap(from + (shift ? -1 : 1));
  if (inTextField) return null;
  const step = { ArrowUp: -2, ArrowDown: 2, ArrowLeft: -1, ArrowRight: 1 }[key];
  return step === undefined ? null : wrap(from + step);
}

/** The game keys 1 to 8 play on the focused pet, never while the menu is open. */
export function gameForKey(key: string, menuOpen: boolean): Game | null {
  if (menuOpen || !/^[1-8]$/.test(key)) return null;
  return GAMES[Number(key) - 1] ?? null;
}

/** Keys that open the menu on the focused pet. */
export function opensMenu(key: string, shift: boolean): boolean {
  return key === 'ArrowDown' || key === 'ContextMenu' || (key === 'F10' && shift);
}

/** The play strip's button titles: "Dance · 5". */
export function stripTitle(index: number): string {
  const g = GAMES[index];
  return g ? `${g.label} · ${index + 1}` : '';
}
