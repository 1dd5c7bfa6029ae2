// Line icons of the tree, drawn here so they look the same without any emoji or symbol font.

const PATHS = {
  folder: 'M2 4.5h4l1.5 1.5H14v6.5H2z',
  file: 'M4 2h5l3 3v9H4z M9 2v3h3',
  pdf: 'M4 2h5l3 3v9H4z M9 2v3h3 M6 9.5h4 M6 11.5h3',
  image: 'M2.5 3.5h11v9h-11z M4 11l3-3 2 2 1.5-1.5L12 11 M10.5 6.2h.01',
  link: 'M7 9l2-2 M6 6.5L4.5 8a2 2 0 0 0 2.8 2.8L8.8 9.3 M10 9.5L11.5 8a2 2 0 0 0-2.8-2.8L7.2 6.7',
  chart: 'M3 13V3 M3 13h10 M5.5 11V8 M8 11V5.5 M10.5 11V7',
  eye: 'M1.5 8s2.5-4.5 6.5-4.5S14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8z M8 6.2a1.8 1.8 0 1 0 0 3.6 1.8 1.8 0 0 0 0-3.6z',
  eyeOff: 'M1.5 8s2.5-4.5 6.5-4.5S14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8z M2.5 2.5l11 11',
  target: 'M8 2v2.5 M8 11.5V14 M2 8h2.5 M11.5 8H14 M8 4.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7z',
  pencil: 'M3 13l1-3.5 6.5-6.5 2.5 2.5-6.5 6.5z',
  download: 'M8 2.5v8 M4.5 7L8 10.5 11.5 7 M3 13.5h10',
  open: 'M9 3h4v4 M13 3L7.5 8.5 M11 9.5V13H3V5h3.5',
  close: 'M4 4l8 8 M12 4l-8 8',
} as const;

export type IconName = keyof typeof PATHS;

export function Icon({ name, size = 14 }: { name: IconName; size?: number }) {
  return (
    <svg className="docs-svg" width={size} height={size} viewBox="0 0 16 16" aria-hidden focusable="false">
      <path d={PATHS[name]} fill="none" stroke="currentColor" strokeWidth="1.3" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
