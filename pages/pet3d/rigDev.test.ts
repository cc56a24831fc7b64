import { describe, expect, it } from 'vitest';
import { defaultConfig } from '../shared';
import { buildRig } from './rig';
import { rigDev, rigDevOptions } from './rigDev';

describe('development view options for what the pet carries', () => {
  it('reads props, a held gift, the costume and jar counts, ignoring junk', () => {
    const o = rigDevOptions('?props=ball,<b>,jar&hold=%F0%9F%8C%B8&dragon=1&jar=kiss:4,pat:x,hug:2');
    expect(o.props).toEqual(['ball', 'b', 'jar']);
    expect(o.jar).toEqual({ kiss: 4, hug: 2 });
    const pet = buildRig(defaultConfig());
    rigDev(pet, defaultConfig(), o);
    expect([...pet.props.keys()].sort()).toEqual(['ball', 'flower', 'jar']);
    expect(pet.dragon).toBe(true);
  });

  it('chooses the outfit by the pet window rules for the given moment', () => {
    const pet = buildRig(defaultConfig());
    const june = new Date(2026, 5, 10, 9).getTime();
    expect(rigDev(pet, defaultConfig(), rigDevOptions('auto=1&hour=23'), june)).toEqual(['bow', 'nightcap']);
    expect(rigDev(pet, defaultConfig(), rigDevOptions('auto=1&special=1&music=1'), june)).toEqual(['bow', 'party', 'headphones']);
    expect(pet.wearing).toEqual(['bow', 'party', 'headphones']);
  });
});
