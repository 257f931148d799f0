// Assembles a finished report page from the template, report.css, report.js and one
// data value (DATA.md), exactly as the template's leading note says: the page tests use
// it, and brindlow-store's report writer does the same in C++.
//
//   node build_page.mjs DATA.json OUT.html [--no-csp]
//
// --no-csp leaves out the Content-Security-Policy element (the tests' copy on which an
// injected handler would run); everything else is byte for byte the same.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const PAGE_DIR = dirname(fileURLToPath(import.meta.url));
export const MARKERS = ['@CSP@', '@STYLE@', '@DATA@', '@SCRIPT@'];
const DOCTYPE_LINE = '<!DOCTYPE html>';

export function readSources(dir = PAGE_DIR) {
  return {
    template: readFileSync(join(dir, 'report.html.in'), 'utf8'),
    css: readFileSync(join(dir, 'report.css'), 'utf8'),
    js: readFileSync(join(dir, 'report.js'), 'utf8'),
  };
}

// JSON text made safe to stand inside <script type="application/json">.
export function escapeJsonForScript(jsonText) {
  return jsonText.replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
}

// The CSP source of an inline element: 'sha256-' and the base64 of the digest of its text.
export function hashSource(text) {
  return "'sha256-" + createHash('sha256').update(Buffer.from(text, 'utf8')).digest('base64') + "'";
}

export function cspFor(css, js) {
  return "default-src 'none'; script-src " + hashSource(js) + '; style-src ' + hashSource(css) +
    "; img-src data: blob:; base-uri 'none'; form-action 'none'";
}

// The template without its leading note, cut at the four markers: five pieces.
export function templatePieces(template) {
  const lines = template.split('\n');
  const at = lines.findIndex((line) => line.replace(/\r$/, '') === DOCTYPE_LINE);
  if (at < 0) throw new Error('the template has no line ' + DOCTYPE_LINE);
  let rest = lines.slice(at).join('\n');
  const pieces = [];
  for (const marker of MARKERS) {
    const k = rest.indexOf(marker);
    if (k < 0) throw new Error('the template lacks ' + marker + ' (or has it out of order)');
    pieces.push(rest.slice(0, k));
    rest = rest.slice(k + marker.length);
  }
  for (const marker of MARKERS) {
    if (pieces.some((p) => p.includes(marker)) || rest.includes(marker)) {
      throw new Error('the template holds ' + marker + ' more than once');
    }
  }
  pieces.push(rest);
  return pieces;
}

function checkInlinable(css, js) {
  if (/<\/style/i.test(css)) throw new Error('report.css holds "</style"');
  if (/<\/script/i.test(js) || js.includes('<!--')) throw new Error('report.js holds "</script" or "<!--"');
}

// data: a value (JSON.stringify'd here) or a JSON text. Returns the page as a string.
export function buildPage(data, { sources = readSources(), csp = true } = {}) {
  const { template, css, js } = sources;
  checkInlinable(css, js);
  const jsonText = typeof data === 'string' ? data : JSON.stringify(data);
  const pieces = templatePieces(template);
  if (!csp) {
    // Drop the whole CSP element: from its "<meta" in the first piece to the ">" that
    // closes it in the second.
    const start = pieces[0].lastIndexOf('<meta');
    const end = pieces[1].indexOf('>');
    if (start < 0 || end < 0) throw new Error('the CSP marker is not inside a meta element');
    let tail = pieces[1].slice(end + 1);
    if (tail.startsWith('\n')) tail = tail.slice(1);
    return pieces[0].slice(0, start) + tail + css + pieces[2] + escapeJsonForScript(jsonText) + pieces[3] +
      js + pieces[4];
  }
  return pieces[0] + cspFor(css, js) + pieces[1] + css + pieces[2] + escapeJsonForScript(jsonText) + pieces[3] +
    js + pieces[4];
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const args = process.argv.slice(2);
  const noCsp = args.includes('--no-csp');
  const files = args.filter((a) => a !== '--no-csp');
  if (files.length !== 2) {
    console.error('usage: node build_page.mjs DATA.json OUT.html [--no-csp]');
    process.exit(2);
  }
  writeFileSync(files[1], buildPage(readFileSync(files[0], 'utf8'), { csp: !noCsp }));
}
