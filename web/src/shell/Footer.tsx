export function Footer({ version, status }: { version: string; status: string }) {
  return (
    <footer className="app-footer">
      <span className="footer-brand">Orv Veltrano · v{version}</span>
      <span className="footer-sep">|</span>
      <span className="footer-status">{status}</span>
      <span className="footer-spacer" />
      <span className="footer-corp">Orv Corp.</span>
    </footer>
  );
}
