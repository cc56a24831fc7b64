import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { noPartner, type PartnerPort } from '../../link';
import { createTalkingPet } from '../testing/talkingPet';
import { visitScenes } from '../visits/scenes';
import { createVisits } from '../visits/visits';
import { playPreview, type PreviewSeams } from './previewPlay';
import { readPreviewRequest } from './previewRequest';

const ID = '0123456789abcdef';

describe('preview requests', () => {
  it.each([
    ['a drawing', { request: ID, trace: 'AQIDBA' }, { request: ID, kind: 'trace', trace: 'AQIDBA' }],
    ['a visit', { request: ID, preview: 'visit' }, { request: ID, kind: 'visit' }],
    ['the jar, keeping whole counts of its own pieces', { request: ID, preview: 'jar', pieces: { hug: 3, days: 1_000_000, gift: 0, night: 2.5, kiss: 4 } }, { request: ID, kind: 'jar', pieces: { hug: 3, days: 1_000_000 } }],
    ['the jar, with no usable pieces (answered, and refused)', { request: ID, preview: 'jar', pieces: { hug: '3', night: 1_000_001, gift: -1 } }, { request: ID, kind: 'jar', pieces: {} }],
    ['no request id', { preview: 'visit' }, null],
    ['an id in capitals', { request: '0123456789ABCDEF', preview: 'visit' }, null],
    ['an id too short', { request: '0123456789abcde', preview: 'visit' }, null],
    ['an id that is a number', { request: 123, preview: 'visit' }, null],
    ['an unknown preview', { request: ID, preview: 'dance' }, null],
    ['the jar without pieces', { request: ID, preview: 'jar' }, null],
    ['the jar with a list of pieces', { request: ID, preview: 'jar', pieces: [1, 2] }, null],
    ['an empty drawing', { request: ID, trace: '' }, null],
    ['a drawing that is not text', { request: ID, trace: [1, 2, 3] }, null],
    ['a drawing and a preview at once', { request: ID, trace: 'AQID', preview: 'visit' }, null],
    ['a drawing far too long', { request: ID, trace: 'A'.repeat(5000) }, null],
    ['nothing asked', { request: ID }, null],
    ['not an object', 'visit', null],
  ])('%s', (_what, data, want) => {
    expect(readPreviewRequest(data)).toEqual(want);
  });
});

function desk() {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const flags = { paired: false, paused: false };
  const partner: PartnerPort = { ...noPartner(), paired: () => flags.paired, paused: () => flags.paused };
  const t = createTalkingPet({ clock, random: seededRandom(4), store: new MemoryStorage(), deps: { partner, modules: [visitScenes(() => createVisits(t.b))] } });
  const visits = createVisits(t.b);
  const played: string[] = [];
  const docks: number[] = [];
  const seams: PreviewSeams = {
    askingWithoutDrawing: () => t.speech.shown && t.speech.asking,
    closeStrip: () => void (t.b.ui.stripOpen = false),
    skyNote: (trace) => (played.push(trace), true),
    standalone: true,
    pageWidth: () => 1000,
    dock: (x) => void docks.push(x),
  };
  const ask = (req: Parameters<typeof readPreviewRequest>[0]) => playPreview(readPreviewRequest(req)!, t.b, visits, seams);
  return { ...t, clock, flags, visits, played, docks, ask };
}

describe('what the desk plays from the editor', () => {
  it('a preview visit: Mint comes to the roomier side for 20 s and the pet hosts', () => {
    const d = desk();
    d.P.x = 300;
    d.b.state.walk = 40;
    expect(d.ask({ request: ID, preview: 'visit' })).toBe(true);
    const v = d.visits.visitor!;
    expect(v).toMatchObject({ name: 'Mint', preview: true, side: 1, endAt: d.clock.now() + 20_000 });
    expect(d.b.life.scene).toBe('host');
    expect(d.b.state.walk).toBe(0);
    expect(d.b.state.directT).toBe(3);
    // In a browser tab the pet steps away from its guest's side.
    expect(d.docks).toEqual([500 - 96 * d.cfg.size]);
  });

  it.each<[string, (d: ReturnType<typeof desk>) => void]>([
    ['while paired', (d) => void (d.flags.paired = true)],
    ['in do-not-disturb', (d) => void (d.b.state.dnd = true)],
    ['while away', (d) => void (d.b.state.away = { at: 0 })],
    ['while cross', (d) => void (d.b.state.crossUntil = d.clock.now() + 60_000)],
    ['while held', (d) => void (d.P.held = true)],
    ['while the menu is open', (d) => void (d.b.ui.menuOpen = true)],
    ['while offering something', (d) => void (d.b.state.offer = { kind: 'gift' })],
    ['while cuddling', (d) => void (d.b.state.cuddle = true)],
    ['while a visitor is on stage', (d) => d.visits.guest.arrive({ name: 'Mochi' }, 60_000)],
  ])('a preview visit is refused %s', (_what, set) => {
    const d = desk();
    set(d);
    const before = d.visits.visitor;
    expect(d.ask({ request: ID, preview: 'visit' })).toBe(false);
    expect(d.visits.visitor).toBe(before);
    expect(d.b.life.scene).not.toBe('host');
  });

  it('the shared jar plays only when paired and not paused, with pieces to show', () => {
    const d = desk();
    const jar = { request: ID, preview: 'jar', pieces: { hug: 2, night: 5 } };
    expect(d.ask(jar)).toBe(false);
    d.flags.paired = true;
    d.flags.paused = true;
    expect(d.ask(jar)).toBe(false);
    d.flags.paused = false;
    expect(d.ask({ request: ID, preview: 'jar', pieces: { kiss: 2 } })).toBe(false);
    expect(d.ask(jar)).toBe(true);
    expect(d.b.life.scene).toBe('jar');
    expect(d.b.state.directT).toBe(6);
  });

  it('a drawing goes to the sky notes, unless the pet is busy', () => {
    const d = desk();
    expect(d.ask({ request: ID, trace: 'AQID' })).toBe(true);
    expect(d.played).toEqual(['AQID']);
    d.b.state.inviting = 'water';
    expect(d.ask({ request: ID, trace: 'AQID' })).toBe(false);
    expect(d.played).toEqual(['AQID']);
  });
});
