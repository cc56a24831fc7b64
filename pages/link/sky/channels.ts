// The two broadcast channels between the editor and the pet window: the
// desk hands a received drawing to the editor to draw on ("nibbo.sky.reply",
// a one-shot hand-over), and the editor asks the pet to play something on
// the desk ("nibbo.sky.preview"), which the pet window answers.
import type { HandoffOptions } from '../../shared';
import { requestOnChannel } from '../../shared';

export const SKY_REPLY_CHANNEL = 'nibbo.sky.reply';
export const SKY_PREVIEW_CHANNEL = 'nibbo.sky.preview';

/** What the editor asks the desk to play. */
export type DeskPreview = { trace: string } | { preview: 'visit' } | { preview: 'jar'; pieces: Record<string, number> };

/** How the ask went: played, refused by a busy pet, no pet window answered, or no channels at all. */
export type DeskAnswer = 'played' | 'busy' | 'silent' | 'unavailable';

/** Asks the pet window to play `what`; resolves with its answer, or after 3 s without one. */
export async function askDesk(what: DeskPreview, options: HandoffOptions = {}): Promise<DeskAnswer> {
  const a = await requestOnChannel(SKY_PREVIEW_CHANNEL, what, (data, request) => data.request === request && typeof data.played === 'boolean', options);
  if (!a.answered) return a.open ? 'silent' : 'unavailable';
  return a.data.played === true ? 'played' : 'busy';
}
