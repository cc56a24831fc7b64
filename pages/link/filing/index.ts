// Filing what the partner sends into this side's records.
export * from './records';
export * from './pending';
export * from './merge';
export * from './fileMessage';
export * from './receiveOnce';
export * from './inboxNotes';
