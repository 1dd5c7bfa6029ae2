import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The desktop host embeds dist/ and the browser gets it from orv-server; both serve from "/".
export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 1500,
  },
  worker: { format: 'es' },
  server: {
    port: 5173,
    proxy: {
      '/api': 'http://127.0.0.1:8767',
      '/geo': 'http://127.0.0.1:8767',
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
