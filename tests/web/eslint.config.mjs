// The pages' scripts (res/page/*.js) are classic scripts: a page opened from
// file:// cannot load modules. Each file is one function expression that the
// page calls with its texts, so nothing of it leaks into the page's globals.
// Every byte of a file is page text: a finding is fixed in the file, which
// changes the pages, or its rule is set here, never by a comment in the file.
import js from "@eslint/js";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    files: ["**/*.js"],
    languageOptions: {
      // Lookbehind in patterns, BigInt.
      ecmaVersion: 2020,
      sourceType: "script",
      globals: globals.browser,
    },
    rules: {
      // The patterns name control characters on purpose: the test for ASCII
      // and the characters an address must percent-encode.
      "no-control-regex": "off",
      // The classes of a piece are named in full; the script asks for no
      // piece with the end mark, only the index holds them.
      "no-unused-vars": ["error", { varsIgnorePattern: "^END$" }],
      eqeqeq: "error",
      strict: ["error", "function"],
      "no-implicit-globals": "error",
    },
  },
];
