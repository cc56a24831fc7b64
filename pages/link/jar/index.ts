// The memory jar both windows count moments in, and Our jar's shared memories.
export * from './jar';
export * from './record';
export * from './summary';
export * from './memories';
export * from './pieces';
export * from './ownNotes';
export * from './writeMark';
