// The page in Debian's Chromium: the time from navigation to the first frame that shows the
// window, against a bare page of the same layout without WebAssembly; and the size of the site
// as a browser downloads it, gzipped.
//
// Usage: node page_bench.js SITE-FOLDER [PAIRS]
// Each pair opens both pages, each in a fresh browser context (so with nothing cached), in
// turn: the site first in even pairs, the bare page first in odd ones.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const tests = path.join(__dirname, '..', '..', 'tests', 'web');
const puppeteer = require(path.join(tests, 'node_modules', 'puppeteer-core'));
const {serve} = require(path.join(tests, 'server.js'));

const [siteFolder, pairsArgument = '30'] = process.argv.slice(2);
const pairs = Math.max(1, Number(pairsArgument));

// The bare page: the same style sheet, caption bar, frames, canvases and button, built in the
// markup, and a script that says when it is up, as the site's module does.
function bareSite() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-bare-'));
  fs.copyFileSync(path.join(siteFolder, 'style.css'), path.join(folder, 'style.css'));
  fs.writeFileSync(path.join(folder, 'bare.js'),
                   "'use strict';\ndocument.documentElement.dataset.state = 'running';\n");
  const box = (id, top, height) =>
      `<div class="picture-box" style="left:8px;top:${top}px"><canvas id="${id}" width="320" ` +
      `height="${height}" style="width:320px;height:${height}px"></canvas></div>`;
  fs.writeFileSync(path.join(folder, 'index.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Form1</title>
<link rel="stylesheet" href="style.css"><script src="bare.js" defer></script></head>
<body><main id="window" class="window" style="left:121px;top:21px"><div id="caption" class="caption-bar">Form1</div>
<div id="client" class="client" style="width:422px;height:504px">
${box('Picture1', 8, 240)}${box('Picture2', 256, 237)}
<button type="button" class="command-button" style="left:336px;top:8px;width:81px;height:41px">Fine color</button>
</div></main></body></html>
`);
  return folder;
}

// Records, in the page, the time of the first animation frame after the window is up.
function measureFirstFrame() {
  const seen = () => {
    if (document.documentElement && document.documentElement.dataset.state === 'running') {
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
    await page.waitForFunction(() => window.firstFrame !== undefined, {timeout: 10000});
    return await page.evaluate(() => window.firstFrame);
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
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // See tests/web.
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args});
  const siteTimes = [], bareTimes = [], ratios = [];
  try {
    await firstFrame(browser, site.origin);  // Warms up the browser itself.
    for (let i = 0; i < pairs; ++i) {
      let s, b;
      if (i % 2 === 0) {
        s = await firstFrame(browser, site.origin);
        b = await firstFrame(browser, bare.origin);
      } else {
        b = await firstFrame(browser, bare.origin);
        s = await firstFrame(browser, site.origin);
      }
      siteTimes.push(s);
      bareTimes.push(b);
      ratios.push(s / b);
    }
  } finally {
    await browser.close();
    await site.close();
    await bare.close();
    fs.rmSync(bareFolder, {recursive: true, force: true});
  }
  console.log(`first frame, ${pairs} pairs: site ${median(siteTimes).toFixed(1)} ms, bare page ` +
              `${median(bareTimes).toFixed(1)} ms (medians); ratio of the medians ` +
              `${(median(siteTimes) / median(bareTimes)).toFixed(3)}, median of the pair ratios ` +
              `${median(ratios).toFixed(3)} (goal <= 1.10)`);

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
