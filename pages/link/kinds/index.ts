// The partner message kinds: their checks, the archive's rules, and filing what arrives.
export * from './kindRules';
export * from './keepsake';
export * from './trace';
export * from './messageRules';
