// The host's folders under src/, from the top down: a file includes headers
// of its own folder and of folders on lower lines only. Folders on one line
// are peers and include none of each other. A new folder gets its line here
// (and in the README's layout table) before its first file.
export const HOST_LAYERS: readonly (readonly string[])[] = [
  // The program: makes every part, hands the command table to the bridge.
  ['main'],
  // The test builds' control channel, started by main.
  ['testing'],
  // The command table and what the commands ask of the program (HostServices).
  ['commands'],
  // The roles: each does one job and knows no other role.
  ['tray', 'senses', 'signin', 'secret'],
  // Page calls: the table's shape and checks, the transport, window operations.
  ['bridge'],
  // Windows, web views, the app's scheme, the GL choice.
  ['shell'],
  // The compiled-in pages and their server.
  ['assets'],
];

const WHERE = 'tools/lint/hostLayers.ts';

export interface SourceFile {
  // Relative to src/, with forward slashes: "bridge/bridge.h".
  path: string;
  text: string;
}

// `#include "folder/…"` lines; other includes (system headers, the generated
// build_config.h) have no folder and are not ours to order.
export function includesOf(text: string): { line: number; target: string }[] {
  const found: { line: number; target: string }[] = [];
  text.split('\n').forEach((source, i) => {
    const m = /^\s*#\s*include\s*"([^"]+)"/.exec(source);
    if (m?.[1]?.includes('/')) found.push({ line: i + 1, target: m[1] });
  });
  return found;
}

// The folder namespaces a file opens (`namespace pomu::secret {`), with their
// lines. Opening an upper folder's namespace, if only to declare one of its
// classes, leans on that folder as much as an include does, without one.
export function namespacesOf(text: string): { line: number; target: string }[] {
  const found: { line: number; target: string }[] = [];
  text.split('\n').forEach((source, i) => {
    const m = /^\s*namespace\s+pomu::([A-Za-z_]+)/.exec(source);
    if (m?.[1]) found.push({ line: i + 1, target: m[1] });
  });
  return found;
}

// One text per include or namespace that goes against the layers, and per
// file in a folder that has no line.
export function layerFaults(files: readonly SourceFile[], layers = HOST_LAYERS): string[] {
  const level = new Map<string, number>();
  layers.forEach((folders, i) => folders.forEach((f) => level.set(f, i)));
  const faults: string[] = [];
  for (const file of files) {
    const folder = file.path.split('/')[0] ?? '';
    const own = level.get(folder);
    if (own === undefined) {
      faults.push(`src/${file.path}: the folder "${folder}" has no place in the host's layers (${WHERE})`);
      continue;
    }
    const uses = [
      ...includesOf(file.text).map(({ line, target }) => ({
        line,
        to: target.split('/')[0] ?? '',
        what: `includes "${target}"`,
      })),
      ...namespacesOf(file.text).map(({ line, target }) => ({
        line,
        to: target,
        what: `opens the namespace pomu::${target}`,
      })),
    ];
    for (const { line, to, what } of uses) {
      const theirs = level.get(to);
      if (to === folder || theirs === undefined || theirs > own) continue;
      const why = theirs === own ? `${to} is a peer of ${folder}` : `${to} is above ${folder}`;
      faults.push(`src/${file.path}:${line}: ${what}, but ${why}`);
    }
  }
  return faults;
}
