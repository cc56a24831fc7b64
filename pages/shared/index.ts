// The shared helpers module both pages load: vocabulary, utilities, the pet
// configuration and the local records. Other folders import from here only.
export * from './inject';
export * from './vocab';
export * from './numeric';
export * from './values';
export * from './colour';
export * from './text';
export * from './encoding';
export * from './storage';
export * from './storageKeys';
export * from './el';
export * from './icon';
export * from './rubStep';
export * from './config';
export * from './defaultCards';
export * from './placeholders';
export * from './giftCode';
export * from './state';
export * from './reminders';
export * from './tasks';
export * from './timePhrase';
export * from './bridge';
export * from './handoff';
export * from './reducedMotion';
export * from './petBox';
export * from './partnerVocab';
export * from './timePick';
