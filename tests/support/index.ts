// Fakes for logic tests: a clock that moves only when told, repeatable random
// sources and an in-memory storage that can fail or be full.
export * from './fakeClock';
export * from './seededRandom';
export * from './memoryStorage';
export * from './openMeteoStandIn';
export * from './randomJson';
export * from './fakePartnerPage';
