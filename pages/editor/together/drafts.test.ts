import { expect, it } from 'vitest';
import { draftsFor } from './drafts';

it('keeps the drafts while the pair stays and drops them for another pair', () => {
  draftsFor('pair-1').message.text = 'half a note';
  expect(draftsFor('pair-1').message.text).toBe('half a note');
  expect(draftsFor('pair-2').message.text).toBe('');
  expect(draftsFor('pair-1').message.text).toBe('');
});
