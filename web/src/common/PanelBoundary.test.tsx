import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PANEL_FAILURE, PanelBoundary } from './PanelBoundary';

function Broken(): never {
  throw new Error('latitude inválida');
}

describe('PanelBoundary', () => {
  it('shows the message in place of the failed panel and leaves its neighbours alone', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(
      <div>
        <PanelBoundary>
          <Broken />
        </PanelBoundary>
        <PanelBoundary>
          <p>lista</p>
        </PanelBoundary>
      </div>,
    );
    expect(screen.getByRole('alert').textContent).toBe(PANEL_FAILURE);
    expect(screen.getByText('lista')).toBeTruthy();
    logged.mockRestore();
  });
});
