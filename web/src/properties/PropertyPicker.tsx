import { useEffect, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import { formatArea } from '../common/format';
import { matchesFolded } from '../common/formatText';
import type { SavedProperty } from '../platform/platformApi';
import { detalhamentoOf, propertyAbl, propertyDisplayName, propertyLandArea, propertyMunicipality, propertyUf } from './record/derived';
import './properties.css';

/** Search of the picker: display name, municipality or type (not the UF). */
export function pickerMatches(entry: SavedProperty, query: string): boolean {
  const d = detalhamentoOf(entry.scenario);
  return matchesFolded(
    [propertyDisplayName(entry.scenario, entry.name), propertyMunicipality(entry.scenario), d.tipologia ?? ''],
    query,
  );
}

/** The second line of the card form. */
export function pickerSummary(entry: SavedProperty): string {
  const record = entry.scenario;
  const d = detalhamentoOf(record);
  const place = [propertyMunicipality(record), propertyUf(record)].filter(Boolean).join('/');
  const land = propertyLandArea(record);
  const abl = propertyAbl(record);
  const teses = d.teses?.length ?? 0;
  return [
    d.tipologia ?? '',
    place,
    land && land > 0 ? formatArea(land) : '',
    abl && abl > 0 ? `ABL ${formatArea(abl)}` : '',
    teses > 0 ? `${teses} ${teses === 1 ? 'tese' : 'teses'}` : 'sem tese',
  ]
    .filter(Boolean)
    .join(' · ');
}

export interface PropertyPickerProps {
  entries: readonly SavedProperty[];
  selectedId?: string | null;
  /** Search text from the caller; without it the picker has its own box. */
  search?: string;
  /** Pipeline path per saved id: switches to the stage form. */
  stages?: ReadonlyMap<string, string | null>;
  onSelect?: (id: string) => void;
  onOpen?: (id: string) => void;
  onStage?: (id: string) => void;
  onContextMenu?: (id: string, event: MouseEvent) => void;
  onDragStart?: (id: string, event: DragEvent) => void;
}

export function PropertyPicker(props: PropertyPickerProps) {
  const { entries, selectedId, stages, onSelect, onOpen, onStage, onContextMenu, onDragStart } = props;
  const [ownSearch, setOwnSearch] = useState('');
  const query = props.search ?? ownSearch;
  const shown = entries.filter((e) => pickerMatches(e, query));
  const selectedRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    selectedRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, [selectedId]);

  const rowProps = (id: string) => ({
    ref: id === selectedId ? selectedRef : undefined,
    'data-picker-id': id,
    draggable: onDragStart !== undefined,
    onClick: () => onSelect?.(id),
    onDoubleClick: () => onOpen?.(id),
    onContextMenu: onContextMenu ? (e: MouseEvent) => onContextMenu(id, e) : undefined,
    onDragStart: onDragStart ? (e: DragEvent) => onDragStart(id, e) : undefined,
  });

  return (
    <div className="picker">
      {props.search === undefined && (
        <input className="base-search" type="search" placeholder="Buscar imóvel…" value={ownSearch} onChange={(e) => setOwnSearch(e.target.value)} />
      )}
      {shown.length === 0 ? (
        <p className="picker-empty">{entries.length === 0 ? 'Nenhum imóvel cadastrado.' : 'Nenhum imóvel encontrado.'}</p>
      ) : stages ? (
        <div className="picker-table" role="table">
          <div className="picker-row picker-row--head" role="row">
            {['Imóvel', 'Tipologia', 'Município', 'UF', 'Stage', 'Terreno', 'ABL', 'Teses'].map((h) => (
              <span key={h}>{h}</span>
            ))}
          </div>
          {shown.map((e) => {
            const path = stages.get(e.id) ?? null;
            const d = detalhamentoOf(e.scenario);
            return (
              <div key={e.id} role="row" className={`picker-row${e.id === selectedId ? ' is-selected' : ''}`} {...rowProps(e.id)}>
                <span>{propertyDisplayName(e.scenario, e.name)}</span>
                <span>{d.tipologia ?? ''}</span>
                <span>{propertyMunicipality(e.scenario)}</span>
                <span>{propertyUf(e.scenario)}</span>
                {path ? (
                  <span
                    title={`${path} — duplo-clique para ver no Pipeline`}
                    onDoubleClick={(ev) => {
                      ev.stopPropagation();
                      onStage?.(e.id);
                    }}
                  >
                    {path}
                  </span>
                ) : (
                  <span title="Ainda não está no pipeline">Não</span>
                )}
                <span>{formatArea(propertyLandArea(e.scenario))}</span>
                <span>{formatArea(propertyAbl(e.scenario))}</span>
                <span>{d.teses?.length ?? 0}</span>
              </div>
            );
          })}
        </div>
      ) : (
        shown.map((e) => (
          <div key={e.id} className={`picker-card${e.id === selectedId ? ' is-selected' : ''}`} {...rowProps(e.id)}>
            <strong>{propertyDisplayName(e.scenario, e.name)}</strong>
            <span>{pickerSummary(e)}</span>
          </div>
        ))
      )}
    </div>
  );
}
