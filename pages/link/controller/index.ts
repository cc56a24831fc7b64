// The partner side of each window: the pet window's controller on its pair
// link, and the editor's port that queues for the pet window.
export * from './partnerController';
export * from './petLink';
export * from './petPort';
export * from './editorPort';
