// The cloud sealing operations and their encodings.
export * from './canonical';
export * from './sealing';
