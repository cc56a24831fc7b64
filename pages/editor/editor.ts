// What every editor page is handed: the working configuration, saving, the
// preview, navigation and the listeners that end when the page is left.
import type { PartnerPort } from '../link';
import type { Clock, HostBridge, StorageKey, PetConfig, RandomSource, StorageLike } from '../shared';
import type { MemoriesView, PageName, PersonalizeSection, PlanSection, TogetherSection } from './pageTable';
import type { Preview } from './preview/preview';

export interface Editor {
  readonly doc: Document;
  readonly store: StorageLike | null;
  readonly clock: Clock;
  readonly random: RandomSource;
  readonly bridge: HostBridge | null;
  /** The working configuration; controls edit it in place. */
  readonly cfg: PetConfig;
  /** Replaces the working configuration (a gift opened, defaults restored). */
  setConfig(c: PetConfig): void;
  requestSave(): void;
  readonly preview: Preview;
  readonly panel: HTMLElement;
  showPage(name: PageName, keepScroll?: boolean): void;
  /** Redraws the current page. */
  redraw(keepScroll?: boolean): void;
  openDeepLink(name: string): boolean;
  /** A "Sections" sub-navigation. */
  sectionNav<T extends string>(names: readonly T[], current: T, onChange: (name: T) => void): HTMLElement;
  /** Reapplies the stored panel theme. */
  applyTheme(): void;
  /** Sets the status line under the pet's name. */
  status(text: string, problem?: boolean): void;
  /** Aborted when the page is left. */
  readonly signal: AbortSignal;
  readonly current: PageName;
  personalize: PersonalizeSection;
  plan: PlanSection;
  together: TogetherSection;
  /** The Memories view chosen, or null for the one that suits the pair. */
  memories: MemoriesView | null;
  /** Set by the Gift page: the draft to preview instead of the owner's pet, or null. */
  giftPreview: (() => PetConfig | null) | null;
  /** A deep link's pending extra for the page drawn next (plan drafts). */
  pendingDraft: boolean;
  /** Opened from the desk's "Add to it": Sky notes takes the drawing the desk offers. */
  pendingSkyReply: boolean;
  /** Writes a desk request to the pet window. */
  askDesk(key: StorageKey, value: unknown): void;
  /** The partner side: the pair, and messages queued for the pet window to send. */
  readonly partner: PartnerPort;
}
