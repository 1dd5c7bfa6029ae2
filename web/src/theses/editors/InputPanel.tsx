import type { InputPanelProps } from './inputPanel';

/** The input panel of one tab of the thesis editor. */
export function InputPanel({ tab }: InputPanelProps) {
  return <div className="thesis-input-panel" data-tab={tab} />;
}
