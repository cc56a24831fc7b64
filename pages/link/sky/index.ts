// Sky notes: the drawing, its trace, the shapes and the channels between the
// pet window and the editor.
export * from './drawing';
export * from './simplify';
export * from './trace';
export * from './shapes';
export * from './texts';
export * from './channels';
export * from './skyCanvas';
