// An init script that takes WebGL away from a page, so the pet and the
// preview draw on the software tier as on a machine with emulated GL.
export const NO_WEBGL = `
  const realGet = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attrs) {
    return type === 'webgl' || type === 'webgl2' ? null : realGet.call(this, type, attrs);
  };`;
