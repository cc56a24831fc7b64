// A text field that had the focus before its page was redrawn (another
// window's write) gets it back, so typing goes on where it was.
export function keepFocus(field: HTMLTextAreaElement | HTMLInputElement, holder: { typing?: boolean }, signal: AbortSignal): void {
  field.addEventListener('focus', () => (holder.typing = true), { signal });
  field.addEventListener('blur', () => (holder.typing = false), { signal });
  if (!holder.typing) return;
  queueMicrotask(() => {
    field.focus();
    const end = field.value.length;
    field.setSelectionRange(end, end);
  });
}
