// Verification codes: 20 digits (four groups of five) that stand for one
// device's public key in one pair. The approving computer shows the waiting
// device's code, the new computer shows its own, and the owner compares
// them: about 66 bits, more than a relay can match by making key pairs.
import { contextLabel, sha256 } from '../seal';

const DIGITS = 20n;
const MODULUS = 10n ** DIGITS;

/** The code of `publicKey` in `pair`, as "12345 67890 12345 67890". */
export async function deviceCode(pair: string, publicKey: string): Promise<string> {
  const digest = await sha256(contextLabel(['device-code', pair, publicKey]));
  // 128 bits reduced to 20 digits: the bias is below one part in 10^18.
  let n = 0n;
  for (const b of digest.subarray(0, 16)) n = (n << 8n) | BigInt(b);
  const digits = (n % MODULUS).toString().padStart(Number(DIGITS), '0');
  return digits.match(/\d{5}/g)!.join(' ');
}

/** The digits of a code as typed or shown (spaces and dashes dropped), or null when it is not 20 digits. */
export function codeDigits(text: string): string | null {
  const d = text.replace(/[\s-]/g, '');
  return /^\d{20}$/.test(d) ? d : null;
}
