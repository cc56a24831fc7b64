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
