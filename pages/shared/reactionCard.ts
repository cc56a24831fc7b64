import type { Action, EmoteSymbol, Mood, Trigger } from './vocab';

/** What the pet does when `when` fires; an empty field means nothing of that kind. */
export interface ReactionCard {
  when: Trigger;
  do: Action | '';
  mood: Mood | '';
  say: string;
  emote: EmoteSymbol | '';
}
