// DOM-free. How long ago a partner's note arrived, as the bubble's heading says it.

export function noteAge(now: number, at: number): string {
  const m = Math.round((now - at) / 60000);
  if (m < 1) return 'just now';
  if (m < 60) return `${m} min ago`;
  if (m < 1440) return `${Math.round(m / 60)} h ago`;
  return 'a while ago';
}
