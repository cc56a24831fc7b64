// The memory jar both windows count moments in.
export * from './jar';
export * from './record';
export * from './summary';
