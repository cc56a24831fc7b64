// The partner side as the desk and the editor see it: one port per window,
// the messages the pets send each other and the link's status line. The
// delivery between the two pets (`delivery.ts`: kinds, filing, the pair
// link, visits) stays behind the port; the pages reach it only through it.
export * from './messages';
export * from './linkStatus';
export * from './port';
export * from './stage';
export * from './noPartner';
export * from './partnerPort';
export * from './pairingDevices';
export {
  confirmedNotes, createJar, createJarPieceModel, jarDays, ownQueuedNotes, FIRST_TIMES, KEEPSAKE_MARK_TABLE, localMemories, memoryPieces, MEMORY_TEXT_MAX, SAMPLE_MEMORIES, shelfOrder, validKeepsake,
  type JarPeriod, type JarSummary, type KeepsakeMark, type MemoryJar, type OwnNote, type SharedMemory,
} from './jar';
export * from './sky';
