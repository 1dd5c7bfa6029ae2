import './editors.css';
import type { InputPanelProps } from './inputPanel';
import { LocacaoPanel } from './locacao/LocacaoPanel';
import { ObrasPanel } from './obras/ObrasPanel';

/** The input panel of one tab of the thesis editor. */
export function InputPanel(props: InputPanelProps) {
  switch (props.tab) {
    case 'obras':
      return <ObrasPanel {...props} />;
    case 'locacao':
      return <LocacaoPanel {...props} />;
    default:
      return <div className="thesis-input-panel" data-tab={props.tab} />;
  }
}
