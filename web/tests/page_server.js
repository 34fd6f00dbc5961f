// What the page's browser tests share: a static server for the page folder
// on 127.0.0.1, Debian's Chromium through playwright-core, and plotmere-cli
// run on a file for the pictures to compare with.
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves the files of `dir` (no folders below it) on a free port of
// 127.0.0.1. Resolves to {origin, close()}.
function servePage(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname)
      .replace(/^\/$/, '/index.html').slice(1);
    const file = path.join(dir, path.basename(name));
    if (name.includes('/') || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// Debian's Chromium, headless, with a profile of its own that playwright
// makes and removes, and nothing that calls home.
function launchChromium() {
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: process.env.PLOTMERE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
           '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// plotmere-cli on `bytes` saved as `name` in a fresh folder: its picture,
// or null.
function cliPicture(cli, name, bytes, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plotmere-page-'));
  try {
    fs.writeFileSync(path.join(dir, name), bytes);
    spawnSync(cli, ['-y', ...args, '--', name], { cwd: dir });
    const pictures = fs.readdirSync(dir).filter((f) => f !== name);
    return pictures.length === 1 ? fs.readFileSync(path.join(dir, pictures[0])) : null;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { servePage, launchChromium, cliPicture };
