// Reads the page scripts the way the window builder injects them: same files, same order, same frames.
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const PAGE_SCRIPTS_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'page-scripts');
const MAIN_DIR = path.join(PAGE_SCRIPTS_DIR, 'main');

/** File names of the main page script's parts, in the order listed in main/ORDER; missing files are skipped. */
export function mainScriptFiles() {
  const orderFile = path.join(MAIN_DIR, 'ORDER');
  if (!existsSync(orderFile)) return [];
  return readFileSync(orderFile, 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'))
    .filter((name) => existsSync(path.join(MAIN_DIR, name)));
}

/** Files joined into one classic script inside one function, as the build does. */
function joinScript(files) {
  const parts = files
    .map((file) => {
      const text = readFileSync(file, 'utf8');
      return text.endsWith('\n') ? text : text + '\n';
    })
    .join('');
  return `(() => {\n${parts}})();\n`;
}

/** The main page script: its parts joined in the order of main/ORDER. */
export function buildMainScript() {
  return joinScript(mainScriptFiles().map((name) => path.join(MAIN_DIR, name)));
}

/** Scripts the build joins with the helpers they share with the main script (shared/), their parts in order. */
const JOINED_SCRIPTS = {
  'link-utils.js': ['shared/shadow-dom.js', 'link-utils.js'],
  'frame-link-bridge.js': ['shared/shadow-dom.js', 'frame-link-bridge.js'],
  'find-panel.js': ['shared/keep-in-page.js', 'find-panel.js'],
};

function buildJoinedScript(name) {
  return joinScript(JOINED_SCRIPTS[name].map((part) => path.join(PAGE_SCRIPTS_DIR, part)));
}

const OPENER_PLUGIN = path.join(PAGE_SCRIPTS_DIR, '..', 'src', 'shell', 'desktop', 'opener_plugin.cpp');

/**
 * The opener plugin's link script, which the shell injects into the main frame before every page script
 * (it is the plugin's page script, added right after the page object). Read from its C++ source; null
 * when the source holds none.
 */
export function openerLinkScript() {
  // A moved source must fail the tests, not leave the script out unseen.
  if (!existsSync(OPENER_PLUGIN)) throw new Error(`the opener plugin's source is not at ${OPENER_PLUGIN}`);
  const found = /kLinkHandlerScript\s*=\s*R"JS\(([\s\S]*?)\)JS"/.exec(readFileSync(OPENER_PLUGIN, 'utf8'));
  return found ? found[1] : null;
}

function readScript(name) {
  const file = path.join(PAGE_SCRIPTS_DIR, name);
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
}

/**
 * The injected scripts after the configuration script, in injection order:
 * [{ name, frames: 'all' | 'main', text }]. A script whose file does not exist yet is left out.
 */
export function pageScripts(config) {
  const list = [
    { name: 'link-utils.js', frames: 'all' },
    { name: 'signin-detection.js', frames: 'all' },
    { name: 'frame-link-bridge.js', frames: 'all' },
    { name: 'style-injection.js', frames: 'main' },
    ...(config.enable_find ? [{ name: 'find-panel.js', frames: 'main' }] : []),
    { name: 'toast.js', frames: 'main' },
    { name: 'main', frames: 'main' },
    { name: 'site-stylesheet.js', frames: 'main' },
    { name: 'theme-watcher.js', frames: 'main' },
  ];
  return list
    .map((entry) => {
      if (entry.name === 'main') return { ...entry, text: buildMainScript() };
      return { ...entry, text: entry.name in JOINED_SCRIPTS ? buildJoinedScript(entry.name) : readScript(entry.name) };
    })
    .filter((entry) => entry.text !== null);
}
