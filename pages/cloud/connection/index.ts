// The pet window's connection to the relay: the socket keeper, the archive
// sync loop with presence and live messages, and the link status record.
export * from './socketKeeper';
export * from './cloudSocket';
export * from './linkStatus';
export * from './syncLoop';
export * from './liveMessage';
export * from './pageConnection';
