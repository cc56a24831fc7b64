// Weather: the owner's place and the current conditions there.
export * from './weather';
export * from './hosts';
