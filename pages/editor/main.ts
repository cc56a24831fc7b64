// Editor page entry.
import './editor.css';
import { bootEditor, type EditorShell } from './shell';

declare global {
  // eslint-disable-next-line no-var
  var __pomuEditor: EditorShell | undefined;
}

bootEditor()
  .then((ed) => {
    // Kept for the program's own tests and benchmarks.
    globalThis.__pomuEditor = ed;
  })
  .catch((err: unknown) => console.error('The editor could not start:', err));
