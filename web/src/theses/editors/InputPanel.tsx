import './editors.css';
import type { InputPanelProps } from './inputPanel';
import { CriPanel } from './cri/CriPanel';
import { EquityPanel } from './equity/EquityPanel';
import { LocacaoPanel } from './locacao/LocacaoPanel';
import { ObrasPanel } from './obras/ObrasPanel';
import { RetrofitPanel } from './retrofit/RetrofitPanel';
import { TerrenoPanel } from './terreno/TerrenoPanel';

/** The input panel of one tab of the thesis editor. */
export function InputPanel(props: InputPanelProps) {
  switch (props.tab) {
    case 'terreno':
      return <TerrenoPanel {...props} />;
    case 'retrofit':
      return <RetrofitPanel {...props} />;
    case 'obras':
      return <ObrasPanel {...props} />;
    case 'locacao':
      return <LocacaoPanel {...props} />;
    case 'cri':
      return <CriPanel {...props} />;
    case 'equity':
      return <EquityPanel {...props} />;
    default:
      return <div className="thesis-input-panel" data-tab={props.tab} />;
  }
}
