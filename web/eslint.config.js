import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import { dirname, relative, resolve } from 'node:path';

const srcDir = resolve(import.meta.dirname, 'src');

// The platform layer (platform/) and common/ sit below every area: they may import each other
// and packages, never an area, the shell or the app's root modules.
const layerImports = {
  meta: { type: 'problem', schema: [] },
  create(context) {
    const lower = ['platform', 'common'];
    const check = (node) => {
      const source = node.source;
      if (!source || typeof source.value !== 'string' || !source.value.startsWith('.')) return;
      const target = relative(srcDir, resolve(dirname(context.filename), source.value));
      if (!lower.includes(target.split(/[\\/]/)[0])) {
        context.report({ node: source, message: `platform/ and common/ import no area or app module: "${source.value}".` });
      }
    };
    return {
      ImportDeclaration: check,
      ExportNamedDeclaration: check,
      ExportAllDeclaration: check,
      ImportExpression: check,
    };
  },
};

export default tseslint.config(
  { ignores: ['dist', 'src/generated', 'node_modules'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-explicit-any': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      'no-restricted-globals': [
        'error',
        { name: 'fetch', message: 'Views and stores go through a service client in platform/.' },
      ],
    },
  },
  {
    files: ['src/platform/**/*.{ts,tsx}', 'src/**/*Api.ts', 'src/**/*.test.{ts,tsx}'],
    rules: { 'no-restricted-globals': 'off' },
  },
  {
    files: ['src/platform/**/*.{ts,tsx}', 'src/common/**/*.{ts,tsx}'],
    plugins: { layers: { rules: { 'no-area-imports': layerImports } } },
    rules: { 'layers/no-area-imports': 'error' },
  },
  {
    files: ['e2e/**/*.{js,mjs,ts}', 'bench/**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
