// Two owners on two computers: two private desktops, a real program on each
// with a profile of its own, both signed in to the auth stand-in and talking
// to the relay in workerd through a fault proxy, and what the tests do to
// them as their owners would (the Connect page by clicks, the pet's partner
// side through its page) or as a fault would (a relay restart, a refused or
// late port, a killed page, a clock ahead, a full storage). It counts what
// it sent and broke, for the figures a run ends with.
import { afterAll, expect } from 'vitest';
import { useCloudServices, type CloudServices } from '../host/cloudCode';
import { buttonNamed, connectDriver, type ConnectDriver } from '../host/connectDriver';
import { waitFor } from '../host/desktop';
import { descendants, type Host, newProfile, startHost } from '../host/host';
import { useTestDesktop, type TestDesktop } from '../host/testDesktop';
import { encodings, files, storedSomething } from '../../pages/link/testing/storedTexts';
import { readFileSync } from 'node:fs';

/** One owner's computer: its desktop, profile and the program running there. */
export interface Computer {
  readonly email: string;
  readonly home: string;
  readonly desk: TestDesktop;
  readonly drive: ConnectDriver;
  host: Host;
}

export interface Figures {
  messages: number;
  faults: Record<string, number>;
}

export interface PairRig {
  readonly cloud: CloudServices;
  readonly figures: Figures;
  /** Every text `text` made, for the search of the relay's files. */
  readonly texts: readonly string[];
  /** A text an owner writes, numbered to be told apart, and kept in `texts`. */
  text(what: string): string;
  /**
   * A program on A's or B's desktop signed in as `email` (with an authenticator
   * checked just now when `aal2`), or given the service only (`signedOut`).
   */
  computer(side: 'a' | 'b', email: string, o?: { aal2?: boolean; signedOut?: boolean }): Promise<Computer>;
  /** The owner checks their authenticator again (a fresh session that counts as just verified). */
  verifiedNow(c: Computer): Promise<void>;
  /** Quits the program and starts it again on the same profile and desktop. */
  reopen(c: Computer): Promise<void>;
  /** Quits the program (its owner closed it). */
  close(c: Computer): Promise<void>;
  /** Opens the editor on Connect at its smallest size. */
  connectPage(c: Computer): Promise<void>;
  /** A invites B by address on the Connect page; B accepts; both reach "ready". */
  pair(a: Computer, b: Computer): Promise<void>;
  /**
   * A and B signed in, paired on their Connect pages, the editors closed again
   * and both pet windows in touch with the relay and each other.
   */
  pairedOwners(): Promise<{ a: Computer; b: Computer }>;
  /**
   * Sends a marker note from `from` and waits for it at `to`; then the inbox of
   * `to` must hold exactly `texts` and the marker, each once (anything doubled
   * came before the marker), and all of them are marked read.
   */
  settled(from: Computer, to: Computer, texts: string[]): Promise<void>;
  /** Waits until the sender's own notes all stand as `delivery` ("Queued", "Sent"). */
  standAs(c: Computer, texts: string[], delivery: string): Promise<void>;
  /** The relay's id of the computer's device. */
  deviceOf(c: Computer): Promise<string>;
  /** The error the cloud status record holds, or null. */
  cloudError(c: Computer): Promise<string | null>;
  /** Starts counting the live messages the pet window's socket receives from now on (the socket is opened again). */
  watchLive(c: Computer): Promise<void>;
  /** Live messages the watched socket received so far. */
  liveSeen(c: Computer): Promise<number>;
  /** Runs `body` in the pet window with the cloud code as `m` and the page's devices. */
  inPet<T>(c: Computer, body: string): Promise<T>;
  /** Sends a note from the pet's partner side; whether it was accepted. */
  note(c: Computer, text: string): Promise<boolean>;
  /** Sends a gesture ("hug", "kiss", …). */
  gesture(c: Computer, key: string): Promise<boolean>;
  /** The texts of the notes waiting in the computer's inbox. */
  inbox(c: Computer): Promise<string[]>;
  /** The link record the owner's pages show. */
  link(c: Computer): Promise<{ state: string; peer: boolean }>;
  /** How the sender's own notes stand ("Queued", "Sent", …), by text. */
  outgoing(c: Computer): Promise<Record<string, string>>;
  /** The link line the owner reads at the top of the Together page (its editor opened there when closed). */
  togetherLine(c: Computer): Promise<string>;
  /** Waits until the computer's link is on and sees the partner (or not). */
  linked(c: Computer, peer?: boolean, ms?: number): Promise<void>;
  /** Kills the pet window's web process, which the host brings back by reloading it. */
  killPage(c: Computer): Promise<void>;
  /** Moves the pet page's clock `ms` ahead of the machine's. */
  shiftClock(c: Computer, ms: number): Promise<void>;
  /** Fills the profile's local storage to its quota; `free` takes the filler out again. */
  fillStorage(c: Computer): Promise<{ free(): Promise<void> }>;
  /** Texts and bytes (and their forms) found in the relay's stored files; the relay must have stored something. */
  leaks(texts: string[], blobs?: Buffer[]): string[];
  /** Counts a fault of a kind, for the figures. */
  fault(kind: string): void;
}

/** The texts found in any of their forms (or their first 16 characters), and the bytes, in the files under `dir`. */
export function leaksIn(dir: string, texts: string[], blobs: Buffer[] = []): string[] {
  // A search of storage that holds nothing would prove nothing.
  if (!storedSomething(dir)) return [`nothing stored under ${dir}`];
  const bytes = files(dir).map((f) => readFileSync(f));
  const found: string[] = [];
  for (const text of texts) {
    for (const form of [...encodings(text), ...encodings(text.slice(0, 16))]) {
      if (bytes.some((b) => b.includes(form))) found.push(`${text} as ${form.toString().slice(0, 40)}`);
    }
  }
  // Bytes that are no text (a drawing's trace) are looked for as they are and in the text forms of their bytes.
  for (const blob of blobs) {
    for (const form of [blob, Buffer.from(blob.toString('base64')), Buffer.from(blob.toString('base64url')), Buffer.from(blob.toString('hex'))]) {
      if (bytes.some((b) => b.includes(form))) found.push(`${blob.length} bytes as ${form.toString('hex').slice(0, 40)}`);
    }
  }
  return found;
}

/** The rig for one test file: call at its top. */
export function usePairRig(): PairRig {
  const desks = { a: useTestDesktop(), b: useTestDesktop() };
  const cloud = useCloudServices({ persist: true, proxy: true });
  const running = new Set<Host>();
  const figures: Figures = { messages: 0, faults: {} };
  let markers = 0;
  // Registered last, so it runs first: the programs end before their desktops and services.
  afterAll(async () => {
    for (const h of running) await h.stop();
    console.log(`pair rig figures: ${JSON.stringify(figures)}`);
  });

  const inPet = <T>(c: Computer, body: string) => cloud.inPet<T>(c.host, body);

  async function launch(c: Computer): Promise<void> {
    const h = await startHost(c.desk.desktop, c.home);
    running.add(h);
    h.proc.once('exit', () => running.delete(h));
    c.host = h;
    await h.mapped();
    await waitFor('the pet page', () => h.evaluate<boolean>('main', 'return document.readyState === "complete" && !!globalThis.__pomuDesk;').catch(() => false), 30_000);
  }

  async function useService(c: Computer): Promise<void> {
    const { auth } = cloud;
    const service = JSON.stringify({ relay: cloud.relayUrl, auth: auth.origin, key: auth.key, label: 'Local' });
    await c.host.evaluate('main', `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`);
  }

  async function signIn(c: Computer, aal2: boolean): Promise<void> {
    const { auth } = cloud;
    await useService(c);
    // The pet window reloads for a new service and a new account; the sign-in is retried until it holds.
    await waitFor('signed in', async () => {
      await inPet(c, `await m.pageAccount().storeTokens(${JSON.stringify(auth.signIn(c.email, { aal2 }))}, ${JSON.stringify(c.email)}); return true;`).catch(() => false);
      return c.host.evaluate<boolean>('main', `return JSON.parse(localStorage.getItem('nibbo.cloud.session') || '{}').email === ${JSON.stringify(c.email)};`).catch(() => false);
    });
  }

  const partner = (c: Computer, call: string) => c.host.evaluate<boolean>('main', `return globalThis.__pomuDesk.behaviour.partner.${call};`);

  const texts: string[] = [];
  const rig: PairRig = {
    cloud,
    figures,
    texts,
    text(what) {
      const t = `${what} #${texts.length + 1}`;
      texts.push(t);
      return t;
    },
    async computer(side, email, o = {}) {
      const desk = desks[side];
      const c: Computer = { email, home: newProfile(), desk, drive: connectDriver(desk), host: undefined as unknown as Host };
      await launch(c);
      if (o.signedOut) await useService(c);
      else await signIn(c, o.aal2 ?? false);
      return c;
    },
    async verifiedNow(c) {
      await inPet(c, `await m.pageAccount().storeTokens(${JSON.stringify(cloud.auth.signIn(c.email, { aal2: true }))}, ${JSON.stringify(c.email)}); return true;`);
    },
    async reopen(c) {
      await rig.close(c);
      await launch(c);
    },
    async close(c) {
      // A program that is gone already has nobody to hear a quit.
      if (running.has(c.host)) await c.host.quit(0);
    },
    async connectPage(c) {
      const h = c.host;
      await h.openEditor(null);
      await waitFor('the Connect page', () => h.evaluate<boolean>('editor', `return !!document.querySelector('#connect-pair[data-step]');`).catch(() => false));
      const xid = (await h.window('editor'))!.xid!;
      await c.desk.desktop.x('xdotool', 'windowsize', String(xid), '760', '540');
      await waitFor('the smallest editor', () => h.evaluate<boolean>('editor', 'return innerWidth === 760 && innerHeight === 540;'));
    },
    async pair(a, b) {
      for (const c of [a, b]) await rig.connectPage(c);
      await a.drive.type(a.host, `document.querySelector('#connect-pair input[type=email]')`, b.email);
      await a.drive.click(a.host, buttonNamed('Send request'));
      await a.drive.waitStatus(a.host, 'Request sent. Your partner can accept it when they sign in.');
      await waitFor('the incoming request', () => b.host.evaluate<boolean>('editor', `return !!document.querySelector('.connection-request');`), 30_000);
      await b.drive.click(b.host, buttonNamed('Accept request'));
      await a.drive.waitStep(a.host, 'ready');
      await b.drive.waitStep(b.host, 'ready');
    },
    async pairedOwners() {
      const stamp = `${Date.now()}.${Math.random().toString(16).slice(2, 8)}`;
      const a = await rig.computer('a', `owner.${stamp}@example.test`);
      const b = await rig.computer('b', `partner.${stamp}@example.test`);
      await rig.pair(a, b);
      for (const c of [a, b]) await c.host.close('editor');
      for (const c of [a, b]) await rig.linked(c);
      return { a, b };
    },
    async settled(from, to, texts) {
      const marker = `marker ${++markers} from ${from.email}`;
      expect(await rig.note(from, marker)).toBe(true);
      await expect.poll(() => rig.inbox(to), { timeout: 90_000 }).toContain(marker);
      expect((await rig.inbox(to)).sort()).toEqual([...texts, marker].sort());
      await to.host.evaluate('main', 'const p = globalThis.__pomuDesk.behaviour.partner; for (const n of p.notes()) p.markRead(n); return 0;');
      expect(await rig.inbox(to)).toEqual([]);
    },
    async standAs(c, texts, delivery) {
      await expect
        .poll(async () => {
          const seen = await rig.outgoing(c);
          return texts.filter((t) => seen[t] !== delivery).map((t) => `${t}: ${seen[t] ?? 'missing'}`);
        }, { timeout: 90_000 })
        .toEqual([]);
    },
    deviceOf: (c) => inPet<string>(c, 'return (await devices.profile()).device.id;'),
    cloudError: (c) => c.host.evaluate('main', `return JSON.parse(localStorage.getItem('nibbo.cloud.status') ?? '{}').error ?? null;`),
    async watchLive(c) {
      // The socket the link opens next is one that counts what it hears.
      await c.host.evaluate(
        'main',
        `if (!globalThis.__pairLive) {
           globalThis.__pairLive = 0;
           const Base = WebSocket;
           globalThis.WebSocket = class extends Base {
             constructor(...args) {
               super(...args);
               this.addEventListener('message', (e) => { if (typeof e.data === 'string' && /"live"\s*:/.test(e.data)) globalThis.__pairLive++; });
             }
           };
         }
         globalThis.__pomuDesk.behaviour.partner.reconnect(); return 0;`,
      );
      await rig.linked(c);
    },
    liveSeen: (c) => c.host.evaluate<number>('main', 'return globalThis.__pairLive ?? 0;'),
    inPet,
    async note(c, text) {
      const ok = await partner(c, `note(${JSON.stringify(text)})`);
      if (ok) figures.messages++;
      return ok;
    },
    async gesture(c, key) {
      const ok = await partner(c, `gesture(${JSON.stringify(key)})`);
      if (ok) figures.messages++;
      return ok;
    },
    inbox: (c) => c.host.evaluate<string[]>('main', `return JSON.parse(localStorage.getItem('nibbo.inbox') ?? '[]').map((n) => n.t);`),
    link: (c) => c.host.evaluate('main', `return JSON.parse(localStorage.getItem('nibbo.link') ?? '{"state":"off","peer":false}');`),
    async outgoing(c) {
      const notes = await inPet<{ message: { t: string }; delivery: string }[]>(
        c,
        'const p = await devices.profile(); return p ? m.pageArchive(m.MESSAGE_RULES).ownOutgoingNotes(p) : [];',
      );
      return Object.fromEntries(notes.map((n) => [n.message.t, n.delivery]));
    },
    async togetherLine(c) {
      if (!(await c.host.window('editor'))?.visible) await c.host.openEditor('together');
      return waitFor('the Together page', () => c.host.evaluate<string | null>('editor', `return document.querySelector('.partner-status .link-text')?.textContent || null;`).catch(() => null));
    },
    async linked(c, peer = true, ms = 60_000) {
      await expect.poll(() => rig.link(c).catch(() => null), { timeout: ms }).toEqual({ state: 'on', peer });
    },
    async killPage(c) {
      const before = await c.host.evaluate<number>('main', 'return performance.timeOrigin;');
      const pages = descendants(c.host.proc.pid!, /^WebKitWebProces/);
      // With the editor closed the pet window's page is the program's one web process.
      expect(pages).toHaveLength(1);
      process.kill(pages[0]!, 'SIGKILL');
      await waitFor(
        'the pet page again',
        () => c.host.evaluate<boolean>('main', `return performance.timeOrigin !== ${before} && document.readyState === 'complete' && !!globalThis.__pomuDesk;`).catch(() => false),
        60_000,
      );
    },
    async shiftClock(c, ms) {
      await c.host.evaluate('main', `const real = globalThis.__pairRealNow ?? Date.now; globalThis.__pairRealNow = real; Date.now = () => real() + ${ms}; return 0;`);
    },
    async fillStorage(c) {
      // Doubling fillers until one is refused, then halving down to a character: full to the last byte.
      const full = await c.host.evaluate<boolean>(
        'main',
        `let n = 0, size = 1 << 16;
         for (;;) {
           try { localStorage.setItem('pair.fill.' + n, 'x'.repeat(size)); n++; size *= 2; }
           catch { if (size === 1) break; size = Math.max(1, size >> 1); }
         }
         let full = false; try { localStorage.setItem('pair.fill.probe', 'x'); localStorage.removeItem('pair.fill.probe'); } catch { full = true; }
         return full;`,
      );
      expect(full).toBe(true);
      return {
        free: async () => {
          await c.host.evaluate('main', `for (const k of Object.keys(localStorage)) if (k.startsWith('pair.fill.')) localStorage.removeItem(k); return 0;`);
        },
      };
    },
    leaks: (texts, blobs) => leaksIn(cloud.relayState, texts, blobs),
    fault(kind) {
      figures.faults[kind] = (figures.faults[kind] ?? 0) + 1;
    },
  };
  return rig;
}
