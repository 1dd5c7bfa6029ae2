export function Footer({ version, status, offline = false }: { version: string; status: string; offline?: boolean }) {
  return (
    <footer className="app-footer">
      <span className="footer-brand">Orv Veltrano · v{version}</span>
      <span className="footer-sep">|</span>
      <span className="footer-status">{status}</span>
      {offline && (
        <span
          className="footer-offline"
          role="status"
          title="Trabalhando com os dados deste computador. As edições são enviadas quando o servidor voltar."
        >
          sem conexão com o servidor
        </span>
      )}
      <span className="footer-spacer" />
      <span className="footer-corp">Orv Corp.</span>
    </footer>
  );
}
