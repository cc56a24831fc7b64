import { describe, expect, it } from 'vitest';
import { petAnswer } from './askPet';

describe('the pet window’s answers', () => {
  it.each([
    ['queued', 'Queued for delivery.', true],
    ['visit_requested', 'Visit request sent.', true],
    ['home', 'Your pet is coming home.', true],
    ['already_home', 'Your pet is already home.', true],
    ['unavailable', 'Delivery is unavailable.', false],
    ['toString', 'Delivery is unavailable.', false],
    [42, 'Delivery is unavailable.', false],
  ])('%s → %s', (status, text, ok) => expect(petAnswer(status)).toEqual({ text, ok }));
});
