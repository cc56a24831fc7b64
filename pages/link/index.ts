// The partner side as the desk and the editor see it: one port per window,
// the messages the pets send each other, the link's status line, and the
// delivery between the two pets (kinds, filing, the pair link, visits).
export * from './messages';
export * from './linkStatus';
export * from './port';
export * from './noPartner';
export * from './partnerPort';
export * from './delivery';
