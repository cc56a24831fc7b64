// The pair link's pieces: the pair record and descriptor, a legacy pair's
// keys, outbox, replay guard, keepsakes, forgetting, and its room.
export * from './legacyPair';
export * from './legacyKeys';
export * from './outbox';
export * from './seen';
export * from './keepsakes';
export * from './forget';
export * from './legacyRoom';
export * from './legacySecret';
export * from './queueMessage';
export * from './pairLink';
