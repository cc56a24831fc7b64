import { describe, expect, it } from 'vitest';
import { isEmulatedGpu } from './createRenderer';

describe('isEmulatedGpu', () => {
  it.each([
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', true],
    ['llvmpipe (LLVM 15.0.6, 256 bits)', true],
    ['Microsoft Basic Render Driver', true],
    ['ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0)', true],
    ['WARP', true],
    ['Apple Software Rasterizer', true],
    ['SWIFTSHADER', true],
    ['ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)', false],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', false],
    ['', false],
  ])('%s → %s', (name, emulated) => {
    expect(isEmulatedGpu(name)).toBe(emulated);
  });
});
