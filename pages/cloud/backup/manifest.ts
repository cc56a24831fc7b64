// The manifest of a backup file: an HMAC over the file's pet data and the
// list of its events (actor, id, sequence number, in file order), so a list
// cut short, reordered or changed is noticed before anything is written.
// The list is gathered as bytes one entry at a time. DOM-free.
import { toBase64Url } from '../../shared';
import { decodeCanonical, deriveProof, sha256 } from '../seal';

export const STATE_ID = '00000000-0000-4000-8000-000000000000';

/** The portable-export, portable-archive and manifest contexts of a pair. */
export const portableExportContext = (pair: string) => ['portable-export', pair];
export const portableStateContext = (pair: string, account: string) => ['record', pair, account, STATE_ID, 'portable-state'];

/** Gathers the manifest's context label: ["nibbo-cloud-v1", "portable-list", pair, account, state hash, [[actor, id, seq], …]]. */
export class ManifestList {
  // One growing buffer: a small array per entry would cost more than the entry.
  private buf = new Uint8Array(1 << 12);
  private size = 0;
  private entries = 0;
  private readonly enc = new TextEncoder();

  /** `actor` and `id` are UUIDs and `seq` a whole number, so their JSON needs no escaping beyond what JSON.stringify gives. */
  add(actor: string, id: string, seq: number): void {
    const text = (this.entries++ ? ',' : '') + JSON.stringify([actor, id, seq]);
    if (this.size + text.length * 3 > this.buf.length) {
      const grown = new Uint8Array(Math.max(this.buf.length * 2, this.size + text.length * 3));
      grown.set(this.buf.subarray(0, this.size));
      this.buf = grown;
    }
    this.size += this.enc.encodeInto(text, this.buf.subarray(this.size)).written;
  }

  /** Whether `other` gathered the same list. */
  same(other: ManifestList): boolean {
    if (other.size !== this.size) return false;
    for (let i = 0; i < this.size; i++) if (this.buf[i] !== other.buf[i]) return false;
    return true;
  }

  async label(pair: string, account: string, state: string): Promise<Uint8Array<ArrayBuffer>> {
    const stateHash = toBase64Url(await sha256(this.enc.encode(state)));
    const head = this.enc.encode(`${JSON.stringify(['nibbo-cloud-v1', 'portable-list', pair, account, stateHash]).slice(0, -1)},[`);
    const tail = this.enc.encode(']]');
    const out = new Uint8Array(head.length + this.size + tail.length);
    out.set(head);
    out.set(this.buf.subarray(0, this.size), head.length);
    out.set(tail, head.length + this.size);
    return out;
  }
}

async function manifestKey(root: string, pair: string, usage: 'sign' | 'verify'): Promise<CryptoKey> {
  const raw = decodeCanonical(await deriveProof(decodeCanonical(root, 32), ['portable-manifest', pair]), 32);
  try {
    return await crypto.subtle.importKey('raw', raw, { name: 'HMAC', hash: 'SHA-256' }, false, [usage]);
  } finally {
    raw.fill(0);
  }
}

export async function signManifest(root: string, pair: string, account: string, state: string, list: ManifestList): Promise<string> {
  const mac = await crypto.subtle.sign('HMAC', await manifestKey(root, pair, 'sign'), await list.label(pair, account, state));
  return toBase64Url(new Uint8Array(mac));
}

export async function manifestMatches(root: string, pair: string, account: string, state: string, list: ManifestList, manifest: unknown): Promise<boolean> {
  let mac: Uint8Array<ArrayBuffer>;
  try {
    mac = decodeCanonical(manifest, 32);
  } catch {
    return false;
  }
  return crypto.subtle.verify('HMAC', await manifestKey(root, pair, 'verify'), mac, await list.label(pair, account, state));
}
