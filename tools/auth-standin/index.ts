// The auth service stand-in for tests and local trials (never part of the program).
export * from './server';
export { totp, totpMatches, base32Decode, base32Encode } from './totp';
export { verifyWithJwks, type PublicJwk } from './jwt';
