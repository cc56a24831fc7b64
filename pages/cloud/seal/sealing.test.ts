// The sealing operations against vectors made by another implementation
// (tools/cloud-vectors/make_vectors.py, Debian's python3-cryptography).
import { describe, expect, it } from 'vitest';
import { toBase64Url } from '../../shared';
import vectors from './vectors.json';
import { contextLabel, decodeCanonical, isSecret32 } from './canonical';
import { MSG_INVALID_ENCRYPTED, deriveKey, deriveProof, importPrivateKey, importPublicKey, newExportableKeyPair, open, openRecord, seal, sealRecord, sharedBits } from './sealing';

const bytes = (text: string) => decodeCanonical(text);

describe('derive key, derive proof, seal and open', () => {
  it.each(vectors.derive.map((v) => [JSON.stringify(v.context), v] as const))('match the vectors for %s', async (_name, v) => {
    expect(toBase64Url(contextLabel(v.context))).toBe(v.label);
    expect(await deriveProof(bytes(v.input), v.context)).toBe(v.proof);
    const key = await deriveKey(bytes(v.input), v.context);
    expect(await seal(key, bytes(v.plain), v.context, bytes(v.iv))).toBe(v.sealed);
    expect(toBase64Url(await open(key, v.sealed, v.context, 1000))).toBe(v.plain);
  });

  it('open nothing under another context, and nothing altered', async () => {
    const v = vectors.derive[0]!;
    const key = await deriveKey(bytes(v.input), v.context);
    await expect(open(key, v.sealed, [...v.context, 'x'], 1000)).rejects.toThrow(MSG_INVALID_ENCRYPTED);
    const flipped = v.sealed.slice(0, 20) + (v.sealed[20] === 'A' ? 'B' : 'A') + v.sealed.slice(21);
    await expect(open(key, flipped, v.context, 1000)).rejects.toThrow(MSG_INVALID_ENCRYPTED);
    const other = await deriveKey(bytes(v.input), ['archive', 'another']);
    await expect(open(other, v.sealed, v.context, 1000)).rejects.toThrow(MSG_INVALID_ENCRYPTED);
  });

  it.each([
    ['a text over the longest', (s: string) => s, 10, MSG_INVALID_ENCRYPTED],
    ['fewer than 28 bytes', () => toBase64Url(new Uint8Array(27)), 1000, MSG_INVALID_ENCRYPTED],
    ['a number', () => 5 as unknown as string, 1000, MSG_INVALID_ENCRYPTED],
    ['padding', (s: string) => `${s}=`, 1000, 'Invalid encoded data.'],
  ])('refuse %s before decrypting', async (_name, make, longest, message) => {
    const v = vectors.derive[0]!;
    const key = await deriveKey(bytes(v.input), v.context);
    await expect(open(key, make(v.sealed), v.context, longest)).rejects.toThrow(message);
  });

  it('seal a fresh IV every time and open records strictly', async () => {
    const key = await deriveKey(new Uint8Array(32), ['record', 't']);
    const a = await sealRecord(key, { k: 'note' }, ['record', 't']);
    const b = await sealRecord(key, { k: 'note' }, ['record', 't']);
    expect(a.slice(0, 16)).not.toBe(b.slice(0, 16));
    expect(await openRecord(key, a, ['record', 't'])).toEqual({ k: 'note' });
    for (const plain of [new Uint8Array([0x7b, 0xff, 0x7d]), new TextEncoder().encode('[1]'), new TextEncoder().encode('{no')]) {
      const sealed = await seal(key, plain, ['record', 't']);
      await expect(openRecord(key, sealed, ['record', 't'])).rejects.toThrow(MSG_INVALID_ENCRYPTED);
    }
    await expect(openRecord(key, a, ['record', 't'], a.length - 1)).rejects.toThrow(MSG_INVALID_ENCRYPTED);
  });
});

describe('ECDH', () => {
  it('opens the vector root sealed to a device by the other implementation', async () => {
    const w = vectors.wrap;
    const priv = await importPrivateKey(bytes(w.targetPrivate));
    expect(priv.extractable).toBe(false);
    const shared = await sharedBits(priv, await importPublicKey(w.ephemeralPublic));
    const context = ['device-wrap', w.pair, w.account, w.device, w.targetPublic, w.ephemeralPublic];
    const key = await deriveKey(shared, context);
    expect(toBase64Url(await open(key, w.cipher, context, 80))).toBe(w.root);
  });

  it('makes key pairs whose public point is 65 canonical bytes', async () => {
    const pair = await newExportableKeyPair();
    expect(decodeCanonical(pair.publicKey, 65)[0]).toBe(4);
    await expect(importPublicKey(pair.publicKey.slice(0, -2))).rejects.toThrow('Invalid encoded data.');
  });
});

describe('canonical decoding', () => {
  it.each(vectors.decode.canonical)('takes %s', (text) => {
    expect(toBase64Url(decodeCanonical(text))).toBe(text);
  });
  it.each(vectors.decode.refused)('refuses %j', (text) => {
    expect(() => decodeCanonical(text)).toThrow('Invalid encoded data.');
  });
  it('checks the expected length', () => {
    expect(() => decodeCanonical(vectors.decode.canonical[0]!, 4)).toThrow('Invalid encoded data.');
  });
  it('takes a 32-byte secret ending in "A" and refuses one ending in "B"', () => {
    const base = 'A'.repeat(42);
    expect([isSecret32(`${base}A`), isSecret32(`${base}B`), isSecret32(`${base}w`), isSecret32(`${base}AA`)]).toEqual([true, false, true, false]);
  });
});
