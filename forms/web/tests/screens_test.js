// The page on other screens and in bad starts, in a browser engine (engines.js; Debian's
// Chromium unless --engine names another), driven as a person would drive it: on narrow touch
// screens, on a slow machine whose module comes late, on paper, and with each thing that can
// keep the program from starting. Every check has a name; the test fails if any check fails.
// A check that the engine cannot run is listed in engines.js with its reason, and counted.
// Every wait is bounded.
//
// Usage: node screens_test.js [--engine=NAME] SITE-FOLDER SOURCE-PICTURE.bmp PDFTOPPM
// PDFTOPPM is poppler's renderer of PDF files, which reads the print.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const engines = require('./engines.js');
const {check, serve, withCopyOfSite, screenPixels, colourAt, hex} = require('./page_tools.js');
const {readPng} = require('./png.js');
const {readBitmap, afterClick} = require('./expected.js');

const kWait = 10000;  // The longest wait for anything, in milliseconds, on a CPU at full speed.
const kSlowWait = 60000;  // The same on a CPU slowed down six times.
const kResult = 'Minx=67 Maxx=124 Miny=121 Maxy=178';

const {engine, rest: commandLine} = engines.fromArguments(process.argv.slice(2));
const [siteFolder, picturePath, pdftoppm] = commandLine;
if (!siteFolder || !picturePath || !pdftoppm) {
  console.error('usage: node screens_test.js [--engine=NAME] SITE-FOLDER SOURCE-PICTURE.bmp PDFTOPPM');
  process.exit(2);
}
const picture = readBitmap(fs.readFileSync(picturePath));

const checks = [];
function test(name, body) {
  checks.push({name, body});
}

// Opens the site in a fresh page of the context with that viewport, and waits until the page
// says how its start went. `before(page)` runs before the page is asked for.
async function open(context, url, viewport, before) {
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (error) => page.consoleLines.push(`pageerror: ${error.message}`));
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => {
    window.securityViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.securityViolations.push(event.violatedDirective + ' ' + event.blockedURI);
    });
  });
  if (before) await before(page);
  await page.goto(url, {timeout: kWait});
  await page.waitForFunction(() => document.documentElement.dataset.state, {timeout: kWait});
  return page;
}

async function waitRunning(page) {
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  check(state === 'running', `the page did not start: ${state}; ${page.consoleLines.join('; ')}`);
}

async function faceColour(page) {
  const css = await page.evaluate(() => getComputedStyle(document.getElementById('client')).backgroundColor);
  const m = /rgb\((\d+), (\d+), (\d+)\)/.exec(css);
  check(m, `the client area's colour is ${css}`);
  return (Number(m[1]) << 16) | (Number(m[2]) << 8) | Number(m[3]);
}

// Where the inner area of a canvas lies on the screen, in device pixels, as the page lays it
// out, scaled or not: the window's corner, which its scale does not move, and the inner area's
// place in the window, scaled by the window's transform. An engine may report the place of a
// scaled element rounded to its own unit of layout (Gecko's is a 60th of a CSS pixel), which
// is not where it draws; the report is checked to be that place within such a unit.
function innerArea(page, id, ratio) {
  return page.evaluate((id, ratio) => {
    const canvas = document.getElementById(id);
    const win = document.getElementById('window');
    const transform = getComputedStyle(win).transform;
    const m = /^matrix\(([^,]+), 0, 0, ([^,]+), 0, 0\)$/.exec(transform);
    const scale = transform === 'none' ? 1 : m && Number(m[1]) === Number(m[2]) ? Number(m[1]) : NaN;
    let left = canvas.clientLeft, top = canvas.clientTop;
    for (let e = canvas; e !== win; e = e.offsetParent) {
      if (!e || !win.contains(e)) return {error: `${id} is not laid out in the window`};
      left += e.offsetLeft + (e === canvas ? 0 : e.clientLeft);
      top += e.offsetTop + (e === canvas ? 0 : e.clientTop);
    }
    left += win.clientLeft;
    top += win.clientTop;
    const corner = win.getBoundingClientRect();
    const area = {
      x: (corner.left + left * scale) * ratio,
      y: (corner.top + top * scale) * ratio,
      width: canvas.clientWidth * scale * ratio,
      height: canvas.clientHeight * scale * ratio,
    };
    const r = canvas.getBoundingClientRect();
    const reported = {x: (r.left + canvas.clientLeft * scale) * ratio, y: (r.top + canvas.clientTop * scale) * ratio};
    return {area, reported, transform};
  }, id, ratio).then(({area, reported, transform, error}) => {
    check(!error, error);
    check(Number.isFinite(area.x) && Number.isFinite(area.width), `the window's transform is ${transform}`);
    for (const k of ['x', 'y'])
      check(Math.abs(area[k] - reported[k]) <= ratio / 32, `${id} is reported at ${k} ${reported[k]}, laid out at ${area[k]}`);
    return area;
  });
}

// Checks the inner area of a canvas on the screen against its picture: every device pixel is
// one of the picture's colours, and the one of the picture's pixel under its centre, and every
// pixel of the picture has a device pixel of its own.
function expectBox(shot, id, area, expected, width, height) {
  for (const k of ['x', 'y', 'width', 'height'])
    check(Math.abs(area[k] - Math.round(area[k])) < 0.01, `${id} lies at a fraction of a device pixel: ${k} ${area[k]}`);
  const [x0, y0, w, h] = [area.x, area.y, area.width, area.height].map(Math.round);
  check(w >= width && h >= height, `${id} has ${w} × ${h} device pixels for a picture of ${width} × ${height}`);
  check(x0 >= 0 && y0 >= 0 && x0 + w <= shot.width && y0 + h <= shot.height, `${id} is not all on the screen`);
  const colours = new Set(expected);
  let blended = 0, differing = 0, first = null;
  for (let y = 0; y < h; ++y) {
    const py = Math.floor((y + 0.5) * height / h);
    for (let x = 0; x < w; ++x) {
      const seen = colourAt(shot, x0 + x, y0 + y);
      const want = expected[py * width + Math.floor((x + 0.5) * width / w)];
      if (!colours.has(seen)) ++blended;
      if (seen !== want) {
        if (first === null) first = `(${x}, ${y}) is ${hex(seen)}, not ${hex(want)}`;
        ++differing;
      }
    }
  }
  check(blended === 0 && differing === 0,
        `${id}: ${blended} blended and ${differing} differing of ${w * h} device pixels; ${first}`);
}

// The window on screens of each width: inside the viewport with no horizontal scrolling, at its
// place where it fits there, moved left where it fits only so, and scaled down as a whole where
// it does not fit at all; a tap or a click gives the result, and both boxes show their pictures
// to the device pixel, by nearest neighbour.
const screens = [
  {width: 320, ratio: 3, touch: true, fit: 'scaled'},
  {width: 390, ratio: 3, touch: true, fit: 'scaled'},
  {width: 360, ratio: 2.625, touch: true, fit: 'scaled'},
  {width: 393, ratio: 2.75, touch: true, fit: 'scaled'},
  {width: 500, ratio: 2, touch: false, fit: 'moved'},
  {width: 640, ratio: 1, touch: false, fit: 'in place'},
  // One device pixel per CSS pixel leaves too few for every pixel of the picture, so only the
  // window's place is checked.
  {width: 320, ratio: 1, touch: false, fit: 'scaled', pixels: false},
];
for (const screen of screens) {
  test(`the window fits ${screen.width} CSS px at device pixel ratio ${screen.ratio} (${screen.fit})` +
       `${screen.touch ? ', and a tap gives the result' : ''}`, async ({browser, server}) => {
    const context = await (await engines.atRatio(browser, screen.ratio)).createBrowserContext();
    try {
      const page = await open(context, server.origin + '/', {
        width: screen.width, height: 740, deviceScaleFactor: screen.ratio,
        isMobile: screen.touch, hasTouch: screen.touch,
      });
      await waitRunning(page);
      check((await page.evaluate(() => window.securityViolations)).length === 0,
            'fitting the window broke the security policy');
      const place = () => page.evaluate(() => {
        const root = document.documentElement;
        const rect = (id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return {left: r.left, right: r.right, top: r.top, bottom: r.bottom};
        };
        return {
          room: root.clientWidth, scrollWidth: root.scrollWidth,
          scale: 'windowScale' in root.dataset ? root.dataset.windowScale : null,
          window: rect('window'), caption: rect('caption'), button: rect('color'),
          zoom: window.visualViewport ? visualViewport.scale : 1,
        };
      });
      let seen = await place();
      check(seen.room === screen.width, `the viewport is ${seen.room} CSS px wide`);
      check(seen.scrollWidth <= seen.room, `the page scrolls sideways: ${seen.scrollWidth} > ${seen.room}`);
      for (const part of ['window', 'caption', 'button']) {
        const r = seen[part];
        check(r.left >= 0 && r.right <= seen.room && r.top >= 0,
              `the ${part} lies at ${JSON.stringify(r)}, outside the viewport`);
      }
      const width = seen.window.right - seen.window.left;
      if (screen.fit === 'scaled') {
        check(Number(seen.scale) < 1 && Math.abs(width - 424 * Number(seen.scale)) < 0.01,
              `the window is ${width} CSS px wide at the scale ${seen.scale}`);
      } else {
        check(seen.scale === null && width === 424, `the window is ${width} CSS px wide at the scale ${seen.scale}`);
        check((seen.window.left === 121) === (screen.fit === 'in place'), `the window lies at ${seen.window.left}`);
      }

      if (screen.touch) {
        await page.tap('#color');
      } else {
        await page.click('#color');
      }
      await page.waitForFunction((t) => document.title === t, {timeout: kWait}, kResult);
      seen = await place();
      check(seen.zoom === 1 && seen.scrollWidth <= seen.room, `the tap zoomed or scrolled: ${JSON.stringify(seen)}`);
      if (screen.pixels === false) return;
      const shot = await screenPixels(page);
      const face = await faceColour(page);
      expectBox(shot, 'Picture1', await innerArea(page, 'Picture1', screen.ratio), picture.pixels, 320, 240);
      const expected = afterClick(picture, 320, 237, face);
      expectBox(shot, 'Picture2', await innerArea(page, 'Picture2', screen.ratio), expected.pixels, 320, 237);
    } finally {
      await context.close();
    }
  });
}

// A quick double tap on the button is two clicks, and zooms nothing.
test('a double tap on the button is two clicks and does not zoom', async ({browser, server}) => {
  const context = await (await engines.atRatio(browser, 3)).createBrowserContext();
  try {
    const page = await open(context, server.origin + '/', {
      width: 390, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    await waitRunning(page);
    await page.evaluate(() => {
      window.clicks = 0;
      document.getElementById('color').addEventListener('click', () => ++window.clicks);
    });
    await page.tap('#color');
    await page.tap('#color');
    await page.waitForFunction(() => window.clicks === 2, {timeout: kWait});
    const zoom = await page.evaluate(() => visualViewport.scale);
    check(zoom === 1, `the double tap zoomed to ${zoom}`);
  } finally {
    await context.close();
  }
});

// On a CPU slowed down six times, with the module two seconds late, the first two clicks or
// presses of Space that the button can get are kept and give two runs once the program is up.
const earlyInputs = [
  {name: 'two clicks', give: async (page) => {
    await page.click('#color');
    await page.click('#color');
  }},
  {name: 'Space twice on the button', give: async (page) => {
    await page.focus('#color');
    await page.keyboard.press('Space');
    await page.keyboard.press('Space');
  }},
];
for (const input of earlyInputs) {
  test(`${input.name} as soon as the button shows, on a slow CPU with the module late, gives the result`,
       async ({browser, server}) => {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({width: 640, height: 640});
      // Where the engine cannot slow the CPU, engines.js lists it, and the module is late only.
      const restoreCpu = await engines.slowCpu(engine, page, 6);
      check(restoreCpu || engines.excused(engine, '(the CPU slowed down six times)'),
            `${engine} cannot slow the CPU, and engines.js does not list it`);
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (request.url().endsWith('/fine-color.wasm')) {
          setTimeout(() => request.continue(), 2000);
        } else {
          request.continue();
        }
      });
      // What the page was doing at each click on the button: the person's own, and those
      // that the page gives the button again.
      await page.evaluateOnNewDocument(() => {
        window.clicksSeen = [];
        document.addEventListener('click', (event) => {
          if (event.target.id === 'color') {
            window.clicksSeen.push({state: document.documentElement.dataset.state || 'starting',
                                    busy: document.getElementById('window').getAttribute('aria-busy'),
                                    trusted: event.isTrusted});
          }
        }, true);
      });
      const loading = page.goto(server.origin + '/', {timeout: kSlowWait, waitUntil: 'domcontentloaded'});
      await page.waitForSelector('#color', {visible: true, timeout: kSlowWait});
      await input.give(page);
      await loading;
      await page.waitForFunction((t) => document.title === t, {timeout: kSlowWait}, kResult);
      // The kept clicks are given again one after the other in one task, so both have been
      // given by now.
      const seen = await page.evaluate(() => ({
        clicks: window.clicksSeen,
        busy: document.getElementById('window').getAttribute('aria-busy'),
      }));
      const own = seen.clicks.filter((c) => c.trusted);
      const given = seen.clicks.filter((c) => !c.trusted);
      check(own.length === 2 && own.every((c) => c.state === 'starting' && c.busy === 'true'),
            `the clicks came when the page was ${JSON.stringify(seen.clicks)}, not early`);
      check(given.length === 2 && given.every((c) => c.state === 'running'),
            `the program was given the clicks ${JSON.stringify(given)}, not the two kept`);
      check(seen.busy === null, `the window is still aria-busy: ${seen.busy}`);
      if (restoreCpu) await restoreCpu();
    } finally {
      await context.close();
    }
  });
}

// A module that instantiates to nothing: it asks the program, under the name by which the
// site's module asks for its first import, for a function that the program does not have.
function moduleThatDoesNotLink() {
  const real = new WebAssembly.Module(fs.readFileSync(path.join(siteFolder, 'fine-color.wasm')));
  const from = Buffer.from(WebAssembly.Module.imports(real)[0].module);
  const name = Buffer.from('fine_color_missing');
  const imports = Buffer.concat([Buffer.from([1, from.length]), from, Buffer.from([name.length]),
                                 name, Buffer.from([0, 0])]);
  return Buffer.concat([
    Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]),
    Buffer.from([1, 4, 1, 0x60, 0, 0]),  // One type: a function of nothing to nothing.
    Buffer.from([2, imports.length]), imports,
  ]);
}

const write = (name, bytes) => (folder) => fs.writeFileSync(path.join(folder, name), bytes);
const remove = (name) => (folder) => fs.rmSync(path.join(folder, name));

// Each way in which the program cannot start, or the site cannot be kept offline: the line in
// full, in front of everything where a person sees it. A start that fails leaves the page
// failed; a site that cannot be kept offline leaves the program running.
const failures = [
  {name: 'a browser without WebAssembly', id: 'status',
   script: () => { delete window.WebAssembly; },
   line: 'fine-color cannot start: this browser does not run WebAssembly. Turn WebAssembly on, or open the page in a browser that runs it.'},
  // Where a page cannot be told to run no scripts, a browser of the engine that runs none.
  {name: 'a browser that runs no JavaScript', id: 'no-script', state: null, withoutJavaScript: true,
   before: async (page) => {
     if (engine === 'chromium') await page.setJavaScriptEnabled(false);
   },
   line: 'fine-color needs JavaScript and WebAssembly, and this browser runs no JavaScript here. Turn JavaScript on for this page, then reload it.'},
  {name: 'a page opened from a file', id: 'status', file: true,
   line: 'fine-color cannot start from a file: a browser loads its module only from a web server. Serve the site\'s folder with one, and open the page at its address.'},
  {name: 'a module that the server does not have', id: 'status', change: remove('fine-color.wasm'),
   line: 'fine-color could not start: its module, fine-color.wasm, did not load: the server answered 404. Reload the page; if it fails again, the site is incomplete.'},
  {name: 'a module whose download fails', id: 'status',
   before: async (page) => {
     await page.setRequestInterception(true);
     page.on('request', (r) => (r.url().endsWith('/fine-color.wasm') ? r.abort('failed') : r.continue()));
   },
   line: 'fine-color could not start: its module, fine-color.wasm, did not load, as the network failed. Check the connection, then reload the page.'},
  {name: 'a program script that the server does not have', id: 'status', change: remove('fine-color.js'),
   line: 'fine-color could not start: its program, fine-color.js, did not load. Check the connection, then reload the page.'},
  {name: 'a damaged module', id: 'status', change: write('fine-color.wasm', 'not a module'),
   line: 'fine-color could not start: its module, fine-color.wasm, is damaged and does not compile. Reload the page; if it fails again, the site\'s files are damaged.'},
  {name: 'a module that does not link', id: 'status', change: write('fine-color.wasm', moduleThatDoesNotLink()),
   line: 'fine-color could not start: its module, fine-color.wasm, does not fit its program, fine-color.js. Reload the page to fetch both again.'},
  // The browser's own failure, with the error that V8 gives when it has no memory for a new
  // instance; no memory can be made to run out here without bringing the browser down.
  {name: 'a browser with no memory for the module', id: 'status',
   script: () => {
     WebAssembly.instantiate = () => Promise.reject(
         new RangeError('WebAssembly.instantiate(): Out of memory: Cannot allocate Wasm memory for new instance'));
   },
   line: 'fine-color could not start: the browser cannot give it the memory it needs. Close other tabs, then reload the page.'},
  {name: 'a browser that gives the canvas no means of drawing', id: 'status',
   script: () => {
     HTMLCanvasElement.prototype.getContext = () => null;
   },
   line: 'fine-color: the window cannot be built: the browser gives Picture1 no canvas to draw on'},
  {name: 'a browser that throws on reading its service workers', id: 'notice', state: 'running',
   script: () => {
     Object.defineProperty(Navigator.prototype, 'serviceWorker', {
       configurable: true,
       get() {
         throw new DOMException('The operation is insecure.', 'SecurityError');
       },
     });
   },
   line: 'fine-color cannot be kept for use offline, as this browser keeps the site from storing it. It works while online.'},
  {name: 'a service worker that fails', id: 'notice', state: 'running',
   change: write('sw.js', "'use strict';\nthrow new Error('this worker fails');\n"),
   line: 'fine-color cannot be kept for use offline: its service worker did not install. It works while online; reload the page to try again.'},
];

// What a person sees of a message: its role, its text, and whether it is in front at its
// centre and inside the viewport.
function message(page, id) {
  return page.evaluate((id) => {
    const element = document.getElementById(id);
    if (!element || element.hidden) return null;
    const r = element.getBoundingClientRect();
    const front = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {
      role: element.getAttribute('role'),
      text: element.querySelector('.status-text').textContent,
      front: front !== null && element.contains(front),
      inside: r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
    };
  }, id);
}

async function expectMessage(page, failure) {
  await page.waitForFunction((id) => {
    const e = document.getElementById(id);
    return e && !e.hidden && e.textContent !== '';
  }, {timeout: kWait}, failure.id);
  const seen = await message(page, failure.id);
  check(seen && seen.role === 'alert' && seen.front && seen.inside,
        `the message is ${JSON.stringify(seen)}, not an alert in front`);
  check(seen.text === failure.line, `the message says\n    ${seen.text}\n  not\n    ${failure.line}`);
}

// A failure's `script` runs before the page's own: from the copy of the site where the engine
// needs it there (engines.js), else through puppeteer.
const fromCopy = engines.scriptsBeforePageFromCopy(engine);
for (const failure of failures) {
  const change = (folder) => {
    if (failure.change) failure.change(folder);
    if (failure.script && fromCopy) engines.putScriptBeforePage(folder, 'test-before.js', failure.script);
  };
  test(`${failure.name} is told in front of the page`, ({browser}) =>
    withCopyOfSite(siteFolder, change, async (copy, folder) => {
      const own = failure.withoutJavaScript ? await engines.withoutJavaScript(browser) : null;
      const context = await (own || browser).createBrowserContext();
      try {
        const page = await context.newPage();
        page.consoleLines = [];
        page.on('console', (m) => page.consoleLines.push(`${m.type()}: ${m.text()}`));
        await page.setViewport({width: 640, height: 640});
        if (failure.before) await failure.before(page);
        if (failure.script && !fromCopy) await page.evaluateOnNewDocument(failure.script);
        await page.goto(failure.file ? `file://${folder}/index.html` : copy.origin + '/', {timeout: kWait});
        await expectMessage(page, failure);
        const state = await page.evaluate(() => document.documentElement.dataset.state || null);
        const want = failure.state === undefined ? 'failed' : failure.state;
        if (want === 'running') {
          await page.waitForFunction(() => document.documentElement.dataset.state, {timeout: kWait});
          await page.click('#color');
          await page.waitForFunction((t) => document.title === t, {timeout: kWait}, kResult);
        } else {
          check(state === want, `the page's state is ${state}, not ${want}`);
        }
      } finally {
        await context.close();
        if (own) await own.close();
      }
    }));
}

// A copy kept for use offline that has gone bad: the page says so, drops the copy, and comes
// from the server when it is loaded again.
test('a damaged copy kept for use offline is told, dropped, and the next load works', ({browser}) =>
  withCopyOfSite(siteFolder, null, async (copy) => {
    const context = await browser.createBrowserContext();
    try {
      const page = await open(context, copy.origin + '/', {width: 640, height: 640});
      await waitRunning(page);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: kWait});
      await page.evaluate(async () => {
        for (const name of await caches.keys()) {
          const cache = await caches.open(name);
          await cache.put(new URL('fine-color.wasm', location.href).href,
                          new Response('not a module', {headers: {'Content-Type': 'application/wasm'}}));
        }
      });
      await page.reload({timeout: kWait});
      await expectMessage(page, {id: 'status',
        line: 'fine-color could not start: the copy kept for use offline does not work. Reload the page to fetch it from the server.'});
      // The worker, which still serves the page that it failed, may open its cache again; it
      // is gone for the next load.
      await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistrations()).length === 0,
                                 {timeout: kWait});
      await page.reload({timeout: kWait});
      await page.waitForFunction(() => document.documentElement.dataset.state, {timeout: kWait});
      await waitRunning(page);
      await page.click('#color');
      await page.waitForFunction((t) => document.title === t, {timeout: kWait}, kResult);
    } finally {
      await context.close();
    }
  }));

// Printed with the default options, which leave out backgrounds: the title is dark on light,
// and both pictures print to the pixel.
test('a printed page shows the result dark on light, and both pictures', async ({browser, server}) => {
  const context = await browser.createBrowserContext();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-print-'));
  try {
    const page = await open(context, server.origin + '/', {width: 640, height: 640});
    await waitRunning(page);
    await page.click('#color');
    await page.waitForFunction((t) => document.title === t, {timeout: kWait}, kResult);
    const face = await faceColour(page);
    fs.writeFileSync(path.join(folder, 'page.pdf'), await page.pdf());
    // Where the parts of the window lie on paper, in CSS pixels, which the print's 96 dots per
    // inch make points of three quarters.
    await engines.layOutForPrint(engine, page, true);
    const places = await page.evaluate(() => {
      const rect = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height};
      };
      const inner = (id) => {
        const c = document.getElementById(id);
        const r = c.getBoundingClientRect();
        return {x: r.left + scrollX + c.clientLeft, y: r.top + scrollY + c.clientTop, width: c.clientWidth, height: c.clientHeight};
      };
      return {window: rect('window'), caption: rect('caption'), Picture1: inner('Picture1'), Picture2: inner('Picture2')};
    });
    // The page is rendered at five pixels to a CSS pixel (480 dots per inch), around the
    // window, and each pixel of a picture is read at its centre.
    const k = 5;
    const win = places.window;
    const [left, top] = [Math.floor(win.x) - 4, Math.floor(win.y) - 4];
    childProcess.execFileSync(pdftoppm, [
      '-r', String(96 * k), '-x', String(left * k), '-y', String(top * k),
      '-W', String((Math.ceil(win.width) + 8) * k), '-H', String((Math.ceil(win.height) + 8) * k),
      '-png', '-singlefile', path.join(folder, 'page.pdf'), path.join(folder, 'page')]);
    const paper = readPng(fs.readFileSync(path.join(folder, 'page.png')));
    const at = (x, y) => colourAt(paper, Math.round((x - left) * k), Math.round((y - top) * k));

    // Inside the caption bar, away from its edges: the title's ink, dark, on light paper.
    const bar = places.caption;
    let dark = 0, light = 0, all = 0;
    for (let y = bar.y + 2; y < bar.y + bar.height - 2; y += 1 / k) {
      for (let x = bar.x + 2; x < bar.x + bar.width - 2; x += 1 / k) {
        const c = at(x, y);
        const luma = 0.299 * (c >> 16) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255);
        if (luma < 96) ++dark;
        if (luma > 224) ++light;
        ++all;
      }
    }
    check(dark >= 0.03 * all && light >= 0.7 * all,
          `the printed title has ${dark} dark and ${light} light of ${all} pixels`);

    // The print takes the pictures' colours through a colour profile, which moves a channel
    // by a step or two, and places them within a pixel of the screen's layout, not always on
    // a whole pixel: the best place within a pixel, in fifths of one, counts.
    const near = (a, b) => [16, 8, 0].every((shift) => Math.abs(((a >> shift) & 255) - ((b >> shift) & 255)) <= 2);
    const expected = afterClick(picture, 320, 237, face);
    for (const [id, pixels, width, height] of [['Picture1', picture.pixels, 320, 240],
                                               ['Picture2', expected.pixels, 320, 237]]) {
      const r = places[id];
      check(r.width === width && r.height === height, `${id} prints at ${JSON.stringify(r)}`);
      let best = null;
      for (let dy = -k; dy <= k; ++dy) {
        for (let dx = -k; dx <= k; ++dx) {
          let differing = 0, first = null;
          for (let y = 0; y < height && (best === null || differing < best.differing); ++y) {
            for (let x = 0; x < width; ++x) {
              const seen = at(r.x + dx / k + x + 0.5, r.y + dy / k + y + 0.5);
              if (!near(seen, pixels[y * width + x])) {
                if (first === null) first = `(${x}, ${y}) is ${hex(seen)}, not ${hex(pixels[y * width + x])}`;
                ++differing;
              }
            }
          }
          if (best === null || differing < best.differing) best = {differing, first};
        }
      }
      check(best.differing === 0,
            `${id} prints with ${best.differing} of ${width * height} pixels wrong at best; ${best.first}`);
    }
  } finally {
    await context.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

(async () => {
  // The site as built, with the page that frames it where the engine needs one.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-screens-'));
  for (const name of fs.readdirSync(siteFolder))
    fs.copyFileSync(path.join(siteFolder, name), path.join(folder, name));
  engines.addFrameHost(engine, folder);
  const server = await serve(folder);
  const browser = await engines.launch(engine);
  let passed = false;
  try {
    passed = await engines.runTests('screens', engine, checks, {browser, server});
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
  process.exit(passed ? 0 : 1);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
