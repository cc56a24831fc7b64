// Visits between the two desks.
export * from './visitRules';
