// Local test sites: two HTTP servers on 127.0.0.1 that serve the fixture pages and any routes a test adds.
// The two servers are reached under different host names (127.0.0.1 and localhost), so they are two
// origins with different root domains: the second one serves cross-origin subframes and "foreign" pages.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const FIXTURES_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// Headers some fixture pages need. The strict page forbids inline style, as many hardened sites do.
const FIXTURE_HEADERS = {
  '/csp.html': { 'Content-Security-Policy': "style-src 'self'" },
};

function listen(server, port = 0) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server.address().port));
  });
}

/** `port`: where the main origin listens (any free port by default). */
export async function startSite({ port: mainPort = 0 } = {}) {
  const routes = new Map();
  const requests = [];
  let origin = '';
  let otherOrigin = '';

  // Fixture pages may name either origin; they are filled in when served.
  const fill = (text) => text.replaceAll('{{ORIGIN}}', origin).replaceAll('{{OTHER_ORIGIN}}', otherOrigin);

  async function handle(req, res) {
    const url = new URL(req.url, 'http://placeholder');
    requests.push({ method: req.method, path: url.pathname, search: url.search, host: req.headers.host });
    const route = routes.get(url.pathname);
    try {
      if (typeof route === 'function') {
        await route(req, res, url);
        return;
      }
      if (route) {
        res.writeHead(route.status ?? 200, { 'Content-Type': route.type ?? CONTENT_TYPES['.html'], ...route.headers });
        res.end(typeof route.body === 'string' ? fill(route.body) : route.body);
        return;
      }
      const name = url.pathname === '/' ? '/index.html' : url.pathname;
      const file = path.join(FIXTURES_DIR, path.normalize(name));
      if (!file.startsWith(FIXTURES_DIR + path.sep)) throw Object.assign(new Error('outside'), { code: 'ENOENT' });
      let body = await readFile(file);
      const type = CONTENT_TYPES[path.extname(file)] ?? 'application/octet-stream';
      if (type.startsWith('text/')) body = fill(body.toString('utf8'));
      res.writeHead(200, { 'Content-Type': type, ...FIXTURE_HEADERS[name] });
      res.end(body);
    } catch (error) {
      if (!res.headersSent) res.writeHead(error.code === 'ENOENT' ? 404 : 500, { 'Content-Type': 'text/plain' });
      res.end(String(error.code === 'ENOENT' ? 'not found' : error));
    }
  }

  const servers = [http.createServer(handle), http.createServer(handle)];
  const listening = await Promise.allSettled([listen(servers[0], mainPort), listen(servers[1])]);
  const failed = listening.find((result) => result.status === 'rejected');
  if (failed) {
    servers.forEach((server) => server.listening && server.close());
    throw failed.reason;
  }
  const [port, otherPort] = listening.map((result) => result.value);
  origin = `http://127.0.0.1:${port}`;
  otherOrigin = `http://localhost:${otherPort}`;

  return {
    origin,
    otherOrigin,
    requests,
    /** Absolute address on the main origin. */
    url: (p = '/') => new URL(p, origin).href,
    /** Absolute address on the other origin. */
    otherUrl: (p = '/') => new URL(p, otherOrigin).href,
    /**
     * Adds or replaces a route on both servers: either a handler (req, res, url) or
     * { body, type, headers, status }. Text bodies get {{ORIGIN}} and {{OTHER_ORIGIN}} filled in.
     */
    route(p, response) {
      routes.set(p, response);
    },
    /** Shorthand for an HTML page route. */
    page(p, html, headers = {}) {
      routes.set(p, { body: html, headers });
    },
    close: () => Promise.all(servers.map((s) => new Promise((r) => { s.closeAllConnections?.(); s.close(r); }))),
  };
}
