// SPDX-License-Identifier: GPL-2.0-or-later
// ESLint's rules for the web build's scripts: the page's modules and its
// service worker, the build's and the servers' node scripts, and these
// tests. Run from the top of the tree (scripts/test-web.sh):
//   tests/web/node_modules/.bin/eslint --config tests/web/eslint.config.mjs
import js from '@eslint/js';
import globals from 'globals';

const PAGE = 'src/platform/web/page';

export default [
  { ignores: ['build*/**', '**/node_modules/**'] },
  js.configs.recommended,
  {
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', caughtErrors: 'none' }],
      'no-var': 'error',
      'prefer-const': 'error',
      eqeqeq: 'error',
      'no-implicit-globals': 'error',
      'no-shadow': 'error',
    },
  },
  {
    files: [`${PAGE}/*.js`],
    ignores: [`${PAGE}/service-worker.js`],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.browser },
  },
  {
    files: [`${PAGE}/service-worker.js`],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: globals.serviceworker },
  },
  {
    files: ['src/platform/web/make-site.js', 'scripts/*.js', 'tests/web/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'commonjs', globals: globals.node },
  },
  {
    // What the tests run inside the page.
    files: ['tests/web/*.test.js', 'tests/web/page-support.js', 'tests/web/engines.js', 'scripts/web-cost.js'],
    languageOptions: {
      globals: { ...globals.browser, Module: 'readonly', zebraniumTest: 'readonly' },
    },
  },
  { files: ['tests/web/eslint.config.mjs'], languageOptions: { sourceType: 'module' } },
];
