import type { Camera, ColorRepresentation, Object3D, WebGLRenderer } from 'three';

/** Which way the pet is drawn; chosen once per page load. */
export type RenderTier = 'gpu' | 'software' | 'still';

/** The one renderer a page sees, whichever tier `createRenderer` chose. */
export interface Renderer {
  readonly tier: RenderTier;
  /**
   * The canvas the pet is drawn on. It can differ from the canvas passed to
   * `createRenderer` (a canvas whose WebGL start failed is replaced), so pages
   * attach their listeners to this one.
   */
  readonly canvas: HTMLCanvasElement;
  /** GPU tier only: true when the GPU is emulated. */
  readonly software?: boolean;
  /** Software and still tiers: true. */
  readonly simplified?: boolean;
  /** GPU tier only: the three.js renderer, for its memory figures. */
  readonly webgl?: WebGLRenderer;
  render(scene: Object3D, camera: Camera): void;
  /**
   * Draws the scene's sprites again over the meshes as last rendered, when
   * only sprites changed; false (nothing drawn) when this tier cannot, and
   * `render` is needed. The software tier can: its sprites are drawn by the
   * canvas over the rasterised picture.
   */
  renderSprites?(scene: Object3D, camera: Camera): boolean;
  /** CSS size; `updateStyle` false leaves the canvas's CSS size alone. */
  setSize(width: number, height: number, updateStyle?: boolean): void;
  setClearColor(color: ColorRepresentation, alpha?: number): void;
  setQuality(lite: boolean): void;
  dispose(): void;
}

/** A renderer is slow when it is emulated or simplified; slow ones get fewer frames. */
export function isSlowRenderer(r: Pick<Renderer, 'software' | 'simplified'>): boolean {
  return r.software === true || r.simplified === true;
}
