// A talking test pet paired with a partner that is only a fake port: it
// records what the desk sends, counts and marks, keeps an inbox the test
// fills, and hands the desk's stage back for the test to play moments on.
// Used by the partner feature's tests only.
import { noPartner, type PartnerNote, type PartnerPort, type PartnerStage } from '../../link';
import type { PartnerMessage } from '../../link';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createWaiting, type Waiting } from '../interaction/waiting';
import { installPartnerDesk, type PartnerDesk } from '../partner/desk';
import { partnerScenes } from '../partner/scenes';
import { createPartnerStage } from '../partner/stage';
import type { SceneRun } from '../life/life';
import { RHYTHM_SCENES } from '../rhythm/scenes';
import { createTalkingPet, type TalkingPet } from './talkingPet';

/** The fake partner side: what the desk asked of it, and the inbox. */
export interface FakePartner {
  port: PartnerPort;
  paired: boolean;
  paused: boolean;
  /** The partner's anger that is on now. */
  anger: string | null;
  inbox: PartnerNote[];
  aside: PartnerNote[];
  read: PartnerNote[];
  sent: PartnerMessage[];
  gestures: string[];
  notes: { text: string; reply: boolean }[];
  forgiven: (string | undefined)[];
  jar: string[];
  accepted: (string | undefined)[];
}

export function fakePartner(): FakePartner {
  const f: FakePartner = {
    port: noPartner(),
    paired: true,
    paused: false,
    anger: null,
    inbox: [],
    aside: [],
    read: [],
    sent: [],
    gestures: [],
    notes: [],
    forgiven: [],
    jar: [],
    accepted: [],
  };
  const same = (a: Pick<PartnerNote, 'id' | 'at'>) => (n: PartnerNote) => (a.id !== undefined ? n.id === a.id : n.at === a.at);
  Object.assign(f.port, {
    paired: () => f.paired,
    paused: () => f.paused,
    pairKey: () => (f.paired ? 'pair-1' : null),
    isCurrentAnger: (ref: unknown) => f.anger !== null && ref === f.anger,
    send: (m: PartnerMessage) => (f.sent.push(m), f.paired),
    gesture: (g: string) => (f.gestures.push(g), f.paired),
    note: (text: string, o?: { reply?: boolean }) => (f.notes.push({ text, reply: o?.reply === true }), f.paired),
    forgive: (ref?: string) => (f.forgiven.push(ref), true),
    acceptVisit: (ref?: string) => (f.accepted.push(ref), true),
    jarCount: (kind: string, o?: { source?: string; id?: string }) => void f.jar.push(`${kind}/${o?.source ?? ''}/${o?.id ?? ''}`),
    notes: () => f.inbox.filter((n) => !f.aside.some(same(n))),
    markRead: (n: PartnerNote) => {
      f.read.push(n);
      f.inbox = f.inbox.filter((x) => !same(n)(x));
    },
    putAside: (n: PartnerNote) => void f.aside.push(n),
    waiting: () => {
      const open = f.inbox.filter((n) => !f.aside.some(same(n)));
      const whispers = open.filter((n) => n.tone !== undefined).length;
      return { gestures: 0, whispers, messages: open.length - whispers, visitPending: false, ourAnger: false };
    },
  } satisfies Partial<PartnerPort>);
  return f;
}

export interface PartnerPet extends TalkingPet {
  partner: FakePartner;
  desk: PartnerDesk;
  stage: PartnerStage;
  waiting: Waiting;
  /** Editor routes opened. */
  editor: (string | null)[];
  /** Sky notes asked to play. */
  sky: string[];
  clock: FakeClock;
  store: MemoryStorage;
}

export function createPartnerPet(o: { at?: number; seed?: number; skyPlays?: boolean } = {}): PartnerPet {
  const clock = new FakeClock(o.at ?? new Date(2024, 2, 4, 10, 0).getTime());
  const partner = fakePartner();
  const store = new MemoryStorage();
  // The only scene of its own: a jar held up for as long as the test wants.
  const scenes = { jar: function* jar(): SceneRun { yield 1e9; } };
  const pet = createTalkingPet({
    clock,
    random: seededRandom(o.seed ?? 7),
    store,
    chatty: 1,
    deps: { partner: partner.port, scenes, modules: [RHYTHM_SCENES, partnerScenes(() => clock.now())] },
  });
  const { b, speech, offers } = pet;
  const waiting = createWaiting(b, {
    speech,
    offers,
    summon() {},
    button: null,
    page: () => ({ width: 600, height: 400, ph: 200, headLine: 0.8, viewShift: 0, viewLift: 0 }),
    notice: { only: () => false, open() {} },
    openEditor() {},
    shift: () => 0,
    badge() {},
  });
  waiting.sources = { ...waiting.sources, ...pet.planOffers.sources };
  b.hooks.waiting = (_b, dt) => waiting.tick(dt);
  const editor: (string | null)[] = [];
  const sky: string[] = [];
  const desk = installPartnerDesk(b, {
    speech,
    offers,
    waiting,
    names: () => pet.cfg,
    wake() {},
    visible: () => true,
    summon() {},
    openEditor: (route) => void editor.push(route),
    openMenu() {},
    playSky: (trace) => (sky.push(trace), o.skyPlays === true),
  });
  pet.cfg.giver = 'Bo';
  return { ...pet, partner, desk, stage: createPartnerStage(b), waiting, editor, sky, clock, store };
}
