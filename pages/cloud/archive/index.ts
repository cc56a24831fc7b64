// The encrypted archive: events, the queue, sync runs, snapshots and pet data.
export * from './records';
export * from './partnerRules';
export * from './events';
export * from './queue';
export * from './signals';
export * from './petData';
export * from './snapshot';
export * from './historyPage';
export * from './store';
export * from './archive';
export * from './delivered';
export * from './pageArchive';
