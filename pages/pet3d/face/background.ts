import type { FaceCanvas } from './canvas';

/**
 * The screen's bezel, glass and glare. Drawn once per face into its own
 * canvas and copied under every frame.
 */
export function faceBackground(ctx: FaceCanvas, accent: string, screen: string): void {
  ctx.save();
  ctx.beginPath();
  ctx.roundRect(0, 0, 320, 200, 82);
  const bezel = ctx.createLinearGradient(0, 0, 0, 200);
  bezel.addColorStop(0, '#413856');
  bezel.addColorStop(0.45, '#211f38');
  bezel.addColorStop(0.91, accent);
  bezel.addColorStop(1, '#fff6fc');
  ctx.fillStyle = bezel;
  ctx.fill();

  ctx.beginPath();
  ctx.roundRect(5, 5, 310, 188, 77);
  ctx.clip();
  ctx.fillStyle = screen;
  ctx.fillRect(0, 0, 320, 200);
  const glass = ctx.createLinearGradient(0, 0, 0, 200);
  glass.addColorStop(0, '#8fa6ff40');
  glass.addColorStop(0.48, '#728dff09');
  glass.addColorStop(0.72, `${accent}0c`);
  glass.addColorStop(1, `${accent}61`);
  ctx.fillStyle = glass;
  ctx.fillRect(0, 0, 320, 200);

  ctx.beginPath();
  ctx.moveTo(0, 0);
  ctx.lineTo(255, 0);
  ctx.quadraticCurveTo(199, 4, 0, 140);
  ctx.closePath();
  const glare = ctx.createLinearGradient(65, -15, 120, 72);
  glare.addColorStop(0, '#f4f7ff4a');
  glare.addColorStop(1, '#f4f7ff00');
  ctx.fillStyle = glare;
  ctx.fill();

  ctx.lineCap = 'round';
  ctx.strokeStyle = '#f7fcff88';
  ctx.lineWidth = 6;
  ctx.beginPath();
  ctx.moveTo(27, 50);
  ctx.quadraticCurveTo(41, 24, 66, 21);
  ctx.stroke();
  ctx.strokeStyle = '#fff5fc46';
  ctx.lineWidth = 4;
  ctx.beginPath();
  ctx.moveTo(282, 160);
  ctx.quadraticCurveTo(270, 176, 241, 179);
  ctx.stroke();
  ctx.restore();
}
