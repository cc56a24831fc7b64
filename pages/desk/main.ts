// Pet page entry. Stand-in until the pet window's boot lands.
import { hostBridge } from '../shared/bridge';

async function boot(): Promise<void> {
  const bridge = hostBridge();
  if (!bridge) return;
  const monitors = await bridge.window.availableMonitors();
  const m = monitors[0];
  if (!m) return;
  const scale = m.scaleFactor;
  await bridge.window.setSize(280, 330);
  const w = Math.round(280 * scale);
  const h = Math.round(330 * scale);
  const x = Math.round(m.workArea.position.x + (m.workArea.size.width - w) / 2);
  const y = Math.round(m.workArea.position.y + m.workArea.size.height - h);
  await bridge.window.setPosition(x, y);
  await bridge.window.show();
}

void boot();
