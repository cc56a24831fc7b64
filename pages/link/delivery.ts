// Delivery between the two pets: the message kinds and their checks, filing
// what arrives, the pair link (cloud and legacy), and visits.
export * from './kinds';
export * from './filing';
export * from './pairLink';
export * from './visits';
export * from './compose';
