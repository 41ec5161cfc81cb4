#!/usr/bin/env node
// Command-line companion of the Melowyn desktop application, served on the application's local origin
// as "/cli.js". It prints what the desktop build carries; it changes nothing on the machine.
'use strict';

const info = {
  product: 'Melowyn',
  executable: 'tovi-melowyn',
  version: '1.0.0',
  localOrigin: 'tovi://localhost',
  commands: [
    'download_file',
    'send_notification',
    'close_notification',
    'increment_dock_badge',
    'set_dock_badge',
    'set_dock_badge_label',
    'clear_dock_badge',
    'update_theme_mode',
    'set_zoom',
    'webview_navigate',
  ],
};

function usage() {
  return [
    `Usage: node cli.js [--version | --commands | --json | --help]`,
    '',
    `  --version   print the version of ${info.product}`,
    '  --commands  list the native commands pages of the application may call',
    '  --json      print everything above as JSON',
    '  --help      print this text',
  ].join('\n');
}

function main(argv) {
  const option = argv[0] ?? '--help';
  switch (option) {
    case '--version':
      return `${info.product} ${info.version}`;
    case '--commands':
      return info.commands.join('\n');
    case '--json':
      return JSON.stringify(info, null, 2);
    case '--help':
    case '-h':
      return usage();
    default:
      process.exitCode = 2;
      return `Unknown option "${option}"\n\n${usage()}`;
  }
}

if (typeof require !== 'undefined' && require.main === module) {
  console.log(main(process.argv.slice(2)));
} else if (typeof module !== 'undefined') {
  module.exports = { info, main };
}
