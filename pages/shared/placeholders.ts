import { type PetConfig, loadConfig } from './config';

/** The names a pet line's placeholders stand for. */
export type PlaceholderNames = Pick<PetConfig, 'owner' | 'name' | 'giver'>;

/**
 * Replaces every "{owner}", then "{name}", then "{giver}" in a pet line.
 * Without names, those of the stored configuration are used.
 */
export function fillPlaceholders(text: string, names: PlaceholderNames = loadConfig()): string {
  return String(text)
    .split('{owner}').join(names.owner)
    .split('{name}').join(names.name)
    .split('{giver}').join(names.giver);
}

/**
 * A gift letter as its reader sees it: "{giver}" stands for whoever signed
 * the gift, not the partner, and the signature, when there is one, follows
 * on a line of its own.
 */
export function giftLetterText(text: string, names: Pick<PetConfig, 'owner' | 'name' | 'giftFrom'>): string {
  const words = fillPlaceholders(text, { owner: names.owner, name: names.name, giver: names.giftFrom });
  const from = names.giftFrom.trim();
  return from ? `${words}\n${from}` : words;
}
