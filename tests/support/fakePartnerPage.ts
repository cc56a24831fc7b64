// A script for the pet page that pairs it with a fake partner: the page's
// partner port answers as a paired, online partner and records what the desk
// sends on `globalThis.__sent`; `globalThis.__inbox` is the partner's inbox.
// Run with `b` bound to the page's behaviour (`__pomuDesk.behaviour`).

/** The anger the fake partner has on. */
export const FAKE_ANGER = 'a1b2c3d4e5f60718';

export const FAKE_PARTNER_PORT = `(() => {
  const p = b.partner;
  globalThis.__sent = [];
  globalThis.__inbox = [];
  const rec = (what) => (globalThis.__sent.push(what), true);
  Object.assign(p, {
    paired: () => true,
    pairKey: () => 'pair-1',
    status: () => ({ state: 'on', peer: true }),
    isCurrentAnger: (ref) => ref === '${FAKE_ANGER}',
    send: (m) => rec(m),
    gesture: (g) => rec('gesture:' + g),
    note: (t) => rec('note:' + t),
    forgive: (ref) => rec('forgive:' + ref),
    jarCount: (k) => void rec('jar:' + k),
    notes: () => globalThis.__inbox.slice(),
    markRead: (n) => { globalThis.__inbox = globalThis.__inbox.filter((x) => x.id !== n.id); rec('read:' + n.id); },
    putAside: (n) => void rec('aside:' + n.id),
  });
  return true;
})()`;
