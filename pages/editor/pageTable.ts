// The editor's pages: their names, icons and where each is reached from, and
// the places a deep link from the pet window or the tray can open.
import type { IconName } from '../shared';

export type PageName =
  | 'Personalize' | 'Together' | 'Plan' | 'Memories' | 'Connect' | 'Gift'
  | 'Profile' | 'Desk' | 'Appearance' | 'Personality' | 'Care' | 'Senses' | 'Behaviour';

export interface PageEntry {
  name: PageName;
  icon: IconName;
  /** Shown in the tabs, in this order. */
  tab: boolean;
  /** The page's own colour token. */
  accent?: string;
}

export const PAGES: readonly PageEntry[] = [
  { name: 'Personalize', icon: 'look', tab: true, accent: 'violet' },
  { name: 'Together', icon: 'together', tab: true, accent: 'pink' },
  { name: 'Plan', icon: 'reminders', tab: true, accent: 'aqua' },
  { name: 'Memories', icon: 'memories', tab: true, accent: 'honey' },
  { name: 'Connect', icon: 'cloud', tab: true, accent: 'blue' },
  { name: 'Gift', icon: 'gift', tab: true, accent: 'berry' },
  { name: 'Profile', icon: 'look', tab: false },
  { name: 'Desk', icon: 'monitor', tab: false },
  { name: 'Appearance', icon: 'look', tab: false },
  { name: 'Personality', icon: 'personality', tab: false },
  { name: 'Care', icon: 'senses', tab: false },
  { name: 'Senses', icon: 'care', tab: false },
  { name: 'Behaviour', icon: 'behaviour', tab: false },
];

export const PERSONALIZE_SECTIONS = ['Profile', 'Desk', 'Appearance', 'Personality', 'Care', 'Senses', 'Behaviour'] as const;
export type PersonalizeSection = (typeof PERSONALIZE_SECTIONS)[number];
export const PLAN_SECTIONS = ['Tasks', 'Reminders'] as const;
export type PlanSection = (typeof PLAN_SECTIONS)[number];
export const TOGETHER_SECTIONS = ['Messages', 'Sky notes', 'Actions', 'Mood', 'Tasks', 'Reminders'] as const;
export type TogetherSection = (typeof TOGETHER_SECTIONS)[number];
export const MEMORIES_VIEWS = ['Our jar', 'My jar'] as const;
export type MemoriesView = (typeof MEMORIES_VIEWS)[number];

/** The status line under the pet's name while a page is shown. */
export function statusFor(page: PageName): string {
  switch (page) {
    case 'Gift':
      return 'Previewing a gift';
    case 'Together':
      return 'Drafts stay in this window';
    case 'Memories':
      return 'Your memory jar';
    case 'Plan':
      return 'Your personal plans';
    case 'Connect':
      return 'Account and backup';
    default:
      return 'Changes save automatically';
  }
}

/** Where a deep link leads: a page, maybe a section, and the field to focus. */
export interface DeepLinkTarget {
  page: PageName;
  personalize?: PersonalizeSection;
  plan?: PlanSection;
  together?: TogetherSection;
  /** The id of the field to focus once drawn (the panel otherwise). */
  focus?: string;
  /** The page takes a draft from the desk's hand-over. */
  draft?: boolean;
  /** Open the memory jar's "Our jar" view. */
  ourJar?: boolean;
  skyReply?: boolean;
}

// The same eight names as the host's section table: the tray and the pet's
// menu open the editor with one of them as the location hash.
const LINKS: Readonly<Record<string, DeepLinkTarget>> = Object.assign(Object.create(null) as Record<string, DeepLinkTarget>, {
  task: { page: 'Plan', plan: 'Tasks', focus: 'new-task' },
  reminder: { page: 'Plan', plan: 'Reminders', focus: 'remind-text' },
  'plan-draft': { page: 'Plan', draft: true },
  'sky-reply': { page: 'Together', together: 'Sky notes', skyReply: true },
  'our-jar': { page: 'Memories', ourJar: true },
  together: { page: 'Together' },
  sky: { page: 'Together', together: 'Sky notes' },
  desk: { page: 'Personalize', personalize: 'Desk' },
} satisfies Record<string, DeepLinkTarget>);

export const DEEP_LINK_NAMES: readonly string[] = Object.keys(LINKS);

/** The target of a deep link, or null for a name that is not one. */
export function deepLinkTarget(name: string): DeepLinkTarget | null {
  return Object.hasOwn(LINKS, name) ? LINKS[name]! : null;
}

export interface FirstPageFacts {
  /** The Connect page's session flag "tandrel.connect" was present. */
  connectFlag: boolean;
  serviceConfigured: boolean;
  signedIn: boolean;
  pairConnected: boolean;
}

/** The page the editor opens on. */
export function firstPage(f: FirstPageFacts): PageName {
  if (f.connectFlag) return 'Connect';
  if (f.serviceConfigured) return f.signedIn && f.pairConnected ? 'Together' : 'Connect';
  return 'Personalize';
}
