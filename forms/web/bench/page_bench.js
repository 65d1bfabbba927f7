// The page in Debian's Chromium: the time from navigation to the first paint that shows the
// window, to the first paint that shows Picture1's pixels, to the moment the button can run a
// click, and to the first frame once the program runs in the window, each against a bare page
// of the same layout without WebAssembly; and the size of the site as a browser downloads it,
// gzipped.
//
// Usage: node page_bench.js SITE-FOLDER [PAIRS]
// Each pair opens both pages, each in a fresh browser context (so with nothing cached), in
// turn: the site first in even pairs, the bare page first in odd ones.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const tests = path.join(__dirname, '..', 'tests');
const puppeteer = require(path.join(tests, 'node_modules', 'puppeteer-core'));
const {serve} = require(path.join(__dirname, '..', 'server.js'));

const [siteFolder, pairsArgument = '30'] = process.argv.slice(2);
const pairs = Math.max(1, Number(pairsArgument));

// The bare page: the site's style sheet and the window's markup from the site's own page, and
// a script that gives the button a click handler and then says that the window is up, as the
// site's module does. The style sheet shows the source picture in Picture1 as the site's does,
// so that both pages show the same pixels the same way before any script has run.
function bareSite() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-bare-'));
  fs.copyFileSync(path.join(siteFolder, 'style.css'), path.join(folder, 'style.css'));
  fs.writeFileSync(path.join(folder, 'bare.js'), `'use strict';
document.getElementById('color').addEventListener('click', function () {
  document.title = 'clicked';
});
document.documentElement.dataset.state = 'running';
`);
  const page = fs.readFileSync(path.join(siteFolder, 'index.html'), 'utf8');
  const window = page.match(/<main id="window"[\s\S]*?<\/main>/);
  if (!window) throw new Error(`no window in ${siteFolder}/index.html`);
  // The site's security policy too, which lets the style sheet's picture in.
  const policy = page.match(/<meta http-equiv="Content-Security-Policy"[^>]*>/);
  if (!policy) throw new Error(`no security policy in ${siteFolder}/index.html`);
  fs.writeFileSync(path.join(folder, 'index.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">${policy[0]}<title>Form1</title>
<link rel="stylesheet" href="style.css"><script src="bare.js" defer></script></head>
<body>${window[0]}</body></html>
`);
  return folder;
}

// Records, in the page, the time of its first paint that shows content (the window, laid out
// from the page's markup); of the first paint that shows Picture1's pixels, which the browser
// reports as a largest-contentful-paint entry of the canvas for a picture that the style sheet
// shows; of the moment at which the window is up, with the button's click handler in place
// (the page is interactive); and of the first animation frame after that, with the picture
// drawn into its canvas. For the bare page, the window is up once its script has said so. A
// page that shows no picture before its program has drawn it has its picture at that frame.
function measureFirstFrame() {
  new PerformanceObserver((entries, observer) => {
    for (const entry of entries.getEntries()) {
      if (entry.name === 'first-contentful-paint') {
        window.firstPaint = entry.startTime;
        observer.disconnect();
      }
    }
  }).observe({type: 'paint', buffered: true});
  new PerformanceObserver((entries, observer) => {
    for (const entry of entries.getEntries()) {
      if (entry.element && entry.element.id === 'Picture1') {
        window.firstPicture = entry.renderTime || entry.startTime;
        observer.disconnect();
      }
    }
  }).observe({type: 'largest-contentful-paint', buffered: true});
  const seen = () => {
    if (document.documentElement && document.documentElement.dataset.state === 'running') {
      window.interactive = performance.now();
      requestAnimationFrame(() => {
        window.firstFrame = performance.now();
      });
      return true;
    }
    return false;
  };
  const watch = new MutationObserver(() => {
    if (seen()) watch.disconnect();
  });
  watch.observe(document, {attributes: true, subtree: true, attributeFilter: ['data-state']});
}

async function firstFrame(browser, origin) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(measureFirstFrame);
    await page.goto(origin + '/', {timeout: 10000});
    // The paint of the picture is reported after the frame that shows it; a page that has not
    // reported one 200 ms after its program's first frame shows the picture from its canvas.
    await page.waitForFunction(
        () => window.firstFrame !== undefined && window.firstPaint !== undefined &&
              (window.firstPicture !== undefined || performance.now() > window.firstFrame + 200),
        {timeout: 10000});
    // The button runs a click, on either page: the title changes.
    await page.click('#color');
    await page.waitForFunction(() => document.title !== 'Form1', {timeout: 10000});
    return await page.evaluate(() => ({
      paint: window.firstPaint,
      picture: window.firstPicture !== undefined ? window.firstPicture : window.firstFrame,
      interactive: window.interactive,
      running: window.firstFrame,
    }));
  } finally {
    await context.close();
  }
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

(async () => {
  const bareFolder = bareSite();
  const site = await serve(siteFolder);
  const bare = await serve(bareFolder);
  const args = ['--force-color-profile=srgb', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // See forms/web/tests.
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args});
  const keys = ['paint', 'picture', 'interactive', 'running'];
  const times = {site: {}, bare: {}};
  for (const which of ['site', 'bare'])
    for (const key of keys) times[which][key] = [];
  try {
    await firstFrame(browser, site.origin);  // Warms up the browser itself.
    for (let i = 0; i < pairs; ++i) {
      const order = i % 2 === 0 ? ['site', 'bare'] : ['bare', 'site'];
      for (const which of order) {
        const t = await firstFrame(browser, which === 'site' ? site.origin : bare.origin);
        for (const key of keys) times[which][key].push(t[key]);
      }
    }
  } finally {
    await browser.close();
    await site.close();
    await bare.close();
    fs.rmSync(bareFolder, {recursive: true, force: true});
  }
  const report = (what, key, goal) => {
    const s = times.site[key], b = times.bare[key];
    const ratios = s.map((t, i) => t / b[i]);
    console.log(`${what}, ${pairs} pairs: site ${median(s).toFixed(1)} ms, bare page ` +
                `${median(b).toFixed(1)} ms (medians); ratio of the medians ` +
                `${(median(s) / median(b)).toFixed(3)}, median of the pair ratios ` +
                `${median(ratios).toFixed(3)}` + (goal ? ` (goal <= ${goal})` : ''));
  };
  report('first paint, the window', 'paint', '1.10');
  report('first paint with Picture1\'s pixels', 'picture', '1.10');
  report('interactive, the button runs a click', 'interactive', '1.15');
  report('first frame with the program running', 'running');

  let gzipped = 0;
  const files = fs.readdirSync(siteFolder).sort();
  for (const name of files)
    gzipped += zlib.gzipSync(fs.readFileSync(path.join(siteFolder, name)), {level: 9}).length;
  console.log(`site size: ${files.length} files, ${(gzipped / 1024).toFixed(1)} KiB gzipped ` +
              `(goal <= 48 KiB)`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
