import { describe, expect, it } from 'vitest';
import { layerFaults } from './hostLayers';

const LAYERS = [['main'], ['roleA', 'roleB'], ['bridge']];
const faultsOf = (path: string, text: string): string[] => layerFaults([{ path, text }], LAYERS);

describe('layerFaults', () => {
  it.each([
    ['its own folder', 'bridge/a.cc', '#include "bridge/a.h"'],
    ['a lower folder', 'main/app.cc', '#include "roleA/x.h"\n#include "bridge/b.h"'],
    ['a header of no folder', 'bridge/a.cc', '#include "build_config.h"\n#include <nlohmann/json.hpp>'],
    ['a folder the layers do not know', 'bridge/a.cc', '#include "gtest/gtest.h"'],
    ['a lower folder\'s namespace, to declare its class', 'roleA/a.h', 'namespace pomu::bridge {\nclass Bridge;\n}'],
    ['an include written only in a comment', 'bridge/a.cc', '// moved from #include "main/app.h"'],
  ])('lets a file use %s', (_what, path, text) => {
    expect(faultsOf(path, text)).toEqual([]);
  });

  it.each([
    [
      'an upper folder',
      'bridge/a.cc',
      '#include "bridge/a.h"\n#include "main/app.h"',
      'src/bridge/a.cc:2: includes "main/app.h", but main is above bridge',
    ],
    ['a peer', 'roleA/a.h', '# include "roleB/b.h"', 'src/roleA/a.h:1: includes "roleB/b.h", but roleB is a peer of roleA'],
    [
      "an upper folder's namespace",
      'bridge/services.h',
      'namespace pomu::roleA {\nclass Key;\n}',
      'src/bridge/services.h:1: opens the namespace pomu::roleA, but roleA is above bridge',
    ],
    [
      'anything from a folder with no line',
      'extra/a.cc',
      '',
      'src/extra/a.cc: the folder "extra" has no place in the host\'s layers (tools/lint/hostLayers.ts)',
    ],
  ])('refuses %s', (_what, path, text, fault) => {
    expect(faultsOf(path, text)).toEqual([fault]);
  });
});
