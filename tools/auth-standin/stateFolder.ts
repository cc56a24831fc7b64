// JSON files in a private folder (0700, files 0600), for the stand-in's state
// that must outlive a restart. A write goes to a new file that then replaces
// the old one, so a stop half-way leaves the last whole copy; a file is
// written only when its text changed.
import { chmodSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';

export interface StateFolder {
  read(name: string): unknown;
  write(name: string, value: unknown): void;
}

export function stateFolder(dir: string): StateFolder {
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  chmodSync(dir, 0o700);
  const written = new Map<string, string>();
  return {
    read(name) {
      let text: string;
      try {
        text = readFileSync(path.join(dir, name), 'utf8');
      } catch (e) {
        if ((e as NodeJS.ErrnoException).code === 'ENOENT') return undefined;
        throw e;
      }
      written.set(name, text);
      return JSON.parse(text) as unknown;
    },
    write(name, value) {
      const text = JSON.stringify(value);
      if (written.get(name) === text) return;
      const file = path.join(dir, name);
      const fresh = `${file}.${process.pid}.tmp`;
      writeFileSync(fresh, text, { mode: 0o600 });
      renameSync(fresh, file);
      written.set(name, text);
    },
  };
}
