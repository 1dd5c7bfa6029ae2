/** The legend of a map coloured by whether each property has a thesis. */
export function ThesisLegend({ className = 'teses-legend' }: { className?: string }) {
  return (
    <div className={className}>
      <span>
        <i style={{ background: '#2EA043' }} /> com tese
      </span>
      <span>
        <i style={{ background: '#E5484D' }} /> sem tese
      </span>
    </div>
  );
}
