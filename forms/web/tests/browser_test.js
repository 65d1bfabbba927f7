// The page in a browser engine, driven as a person would drive it: Debian's Chromium by
// default, Firefox ESR or WebKitGTK with --engine=firefox or --engine=webkit (engines.js).
// Every check has a name; the test fails if any check fails. A check that the engine cannot
// run is listed in engines.js with its reason, and counted. Every wait is bounded.
//
// Usage: node browser_test.js [--engine=NAME] SITE-FOLDER SOURCE-PICTURE.bmp SEAM-PROGRAM.js
// SEAM-PROGRAM is the tests' build of the program, with the fault seam; the error dialog is
// checked on a copy of the site that runs it.
//
// Chromium and Firefox run headless, so no display is needed; WebKitGTK needs one. The page is
// the build's own, served from 127.0.0.1, and requests to any other host are refused.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const engines = require('./engines.js');

const {serve} = require('../server.js');
const {readPng} = require('./png.js');
const {readBitmap, afterClick} = require('./expected.js');
const icon = require('../icon_file.js');

const kWait = 10000;  // The longest wait for anything, in milliseconds.
const kResult = 'Minx=67 Maxx=124 Miny=121 Maxy=178';
// Kept in step with forms::Operation.
// The most controls of its own that a browser has in the Tab order after the page's.
const kOwnControls = 20;
const kOperation = {ScaleWidth: 0, ScaleHeight: 1, Point: 2, PSet: 3, Line: 4, Caption: 5};

const {engine, rest: commandLine} = engines.fromArguments(process.argv.slice(2));
const [siteFolder, picturePath, seamProgram] = commandLine;
if (!siteFolder || !picturePath || !seamProgram) {
  console.error('usage: node browser_test.js [--engine=NAME] SITE-FOLDER SOURCE-PICTURE.bmp SEAM-PROGRAM.js');
  process.exit(2);
}
const picture = readBitmap(fs.readFileSync(picturePath));

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function launch(userDataDir) {
  return engines.launch(engine, {userDataDir});
}

// Opens the site in a fresh page at the device pixel ratio, and waits until its window is up.
// Every request that the page makes and every line on its console are kept.
async function open(context, origin, {scale = 1, before} = {}) {
  const page = await context.newPage();
  page.requested = [];
  page.consoleLines = [];
  page.on('request', (request) => page.requested.push(request.url()));
  page.on('console', (message) => page.consoleLines.push({type: message.type(), text: message.text()}));
  page.on('pageerror', (error) => page.consoleLines.push({type: 'pageerror', text: error.message}));
  await page.setViewport({width: 640, height: 640, deviceScaleFactor: scale});
  await page.evaluateOnNewDocument(() => {
    window.securityViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.securityViolations.push(event.violatedDirective + ' ' + event.blockedURI);
    });
  });
  if (before) await before(page);
  await page.goto(origin + '/', {timeout: kWait});
  await page.waitForFunction(() => document.documentElement.dataset.state, {timeout: kWait});
  return page;
}

async function waitRunning(page) {
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  check(state === 'running',
        `the page did not start: ${await page.evaluate(() => document.getElementById('status').textContent)}`);
}

async function caption(page) {
  return page.evaluate(() => ({
    title: document.title,
    bar: document.getElementById('caption').textContent,
  }));
}

async function waitForTitle(page, text) {
  await page.waitForFunction((t) => document.title === t, {timeout: kWait}, text);
}

// The inner area of a canvas on the screen, in device pixels, as 0xRRGGBB numbers; every
// logical pixel must be a sharp block of scale × scale device pixels of one colour.
async function canvasPixels(page, id, scale) {
  const area = await page.evaluate((id) => {
    const canvas = document.getElementById(id);
    const r = canvas.getBoundingClientRect();
    return {x: r.left + canvas.clientLeft, y: r.top + canvas.clientTop, width: canvas.clientWidth,
            height: canvas.clientHeight, pixelWidth: canvas.width, pixelHeight: canvas.height};
  }, id);
  for (const k of ['x', 'y', 'width', 'height'])
    check(Number.isInteger(area[k]), `${id} lies at a fraction of a pixel: ${k} ${area[k]}`);
  check(area.width === area.pixelWidth && area.height === area.pixelHeight,
        `${id} is shown at ${area.width} × ${area.height}, not at its ${area.pixelWidth} × ${area.pixelHeight}`);
  const shot = readPng(Buffer.from(await page.screenshot({
    clip: {x: area.x, y: area.y, width: area.width, height: area.height},
    encoding: 'binary',
  })));
  check(shot.width === area.width * scale && shot.height === area.height * scale,
        `the screenshot of ${id} is ${shot.width} × ${shot.height}`);
  return {width: area.width, height: area.height, shot};
}

// Compares a canvas on the screen with the expected logical pixels; says how many device
// pixels differ, and where the first does.
async function expectCanvas(page, id, scale, expected, width, height) {
  const {width: w, height: h, shot} = await canvasPixels(page, id, scale);
  check(w === width && h === height, `${id} is ${w} × ${h}, not ${width} × ${height}`);
  let differing = 0, first = null;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const at = 4 * (y * shot.width + x);
      const seen = (shot.rgba[at] << 16) | (shot.rgba[at + 1] << 8) | shot.rgba[at + 2];
      const want = expected[Math.floor(y / scale) * width + Math.floor(x / scale)];
      if (seen !== want) {
        if (first === null) first = `(${x}, ${y}) is #${hex(seen)}, not #${hex(want)}`;
        ++differing;
      }
    }
  }
  check(differing === 0, `${id} at scale ${scale}: ${differing} of ${shot.width * shot.height} device pixels differ; ${first}`);
}

function hex(rgb) {
  return rgb.toString(16).padStart(6, '0');
}

async function faceColour(page) {
  const css = await page.evaluate(() => getComputedStyle(document.getElementById('client')).backgroundColor);
  const m = /rgb\((\d+), (\d+), (\d+)\)/.exec(css);
  check(m, `the client area's colour is ${css}`);
  return (Number(m[1]) << 16) | (Number(m[2]) << 8) | Number(m[3]);
}

function blank(width, height, face) {
  return new Uint32Array(width * height).fill(face);
}

async function noSecurityViolations(page) {
  const violations = await page.evaluate(() => window.securityViolations);
  check(violations.length === 0, `the security policy was violated: ${violations.join('; ')}`);
}

function onlyOwnOrigin(page, origin) {
  const foreign = page.requested.filter((url) => !url.startsWith(origin + '/') && !url.startsWith('data:'));
  check(foreign.length === 0, `requests to other origins: ${foreign.join(', ')}`);
}

function errorsOnConsole(page) {
  return page.consoleLines.filter((l) => l.type === 'error' || l.type === 'pageerror');
}

// Serves a copy of the site, changed by `change(folder)`, for the body; then takes it away.
function withCopyOfSite(change, body) {
  return require('./page_tools.js').withCopyOfSite(siteFolder, change, body);
}

// The site with the tests' build of the program in place of its own.
function withSeam(folder) {
  fs.copyFileSync(seamProgram, path.join(folder, 'fine-color.js'));
  fs.copyFileSync(seamProgram.replace(/\.js$/, '.wasm'), path.join(folder, 'fine-color.wasm'));
}

// Puts a server of the test's own in front of the site's `server` for the body, which gets its
// origin: every request goes on to the site's server and its answer comes back, except those
// that `intercept(request, response, passOn)` takes, by returning true; it answers them itself
// or calls passOn() when they are to go on. Then takes the server away. A driver that cannot
// hold a request back or answer it in the server's place needs no part in it.
async function withServerInFront(server, intercept, body) {
  const site = new URL(server.origin);
  const front = http.createServer((request, response) => {
    const passOn = () => {
      const onward = http.request({host: site.hostname, port: site.port, method: request.method,
                                   path: request.url, headers: request.headers}, (answer) => {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
      });
      onward.on('error', () => response.destroy());
      request.pipe(onward);
    };
    if (!intercept(request, response, passOn)) passOn();
  });
  await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
  try {
    return await body(`http://127.0.0.1:${front.address().port}`);
  } finally {
    front.closeAllConnections();
    await new Promise((resolve) => front.close(resolve));
  }
}

// Makes `fn` the first script of the copy's page, before the page's own
// (engines.putScriptBeforePage). Every engine runs it as the parser meets it, where a script
// that a driver adds to a new document runs in WebKit only once it has loaded.
function withFirstScript(folder, fn) {
  engines.putScriptBeforePage(folder, 'first-script.js', fn);
}

const checks = [];
function test(name, body) {
  checks.push({name, body});
}

// At each scale: the window as it opens, then a real click, then both boxes to the pixel.
for (const scale of [1, 2, 3]) {
  test(`a click at device pixel ratio ${scale} gives the title and both boxes to the pixel`,
       async ({browser, server}) => {
    const context = await (await engines.atRatio(browser, scale)).createBrowserContext();
    try {
      const page = await open(context, server.origin, {scale});
      await waitRunning(page);
      const face = await faceColour(page);
      let seen = await caption(page);
      check(seen.title === 'Form1' && seen.bar === 'Form1', `the title at start is ${JSON.stringify(seen)}`);
      await expectCanvas(page, 'Picture1', scale, picture.pixels, picture.width, picture.height);
      await expectCanvas(page, 'Picture2', scale, blank(320, 237, face), 320, 237);

      await page.click('#color');
      await waitForTitle(page, kResult);
      seen = await caption(page);
      check(seen.bar === kResult, `the caption bar reads ${seen.bar}`);
      const expected = afterClick(picture, 320, 237, face);
      check(expected.caption === kResult, `the expected title is ${expected.caption}`);
      await expectCanvas(page, 'Picture1', scale, picture.pixels, picture.width, picture.height);
      await expectCanvas(page, 'Picture2', scale, expected.pixels, 320, 237);

      // A second click paints the same pixels and sets the same title.
      await page.click('#color');
      await expectCanvas(page, 'Picture2', scale, expected.pixels, 320, 237);
      check((await caption(page)).title === kResult, 'the second click changed the title');

      // Clicks on the boxes and on the window run nothing.
      await page.click('#Picture1');
      await page.click('#Picture2');
      await page.mouse.click(400, 300);
      check((await caption(page)).title === kResult, 'a click outside the button changed the title');
      await expectCanvas(page, 'Picture2', scale, expected.pixels, 320, 237);

      // The program that the site ships carries no test seam.
      check(await page.evaluate(() => typeof Module._fine_color_fail_call) === 'undefined',
            'the site\'s program carries the test seam');
      await noSecurityViolations(page);
      onlyOwnOrigin(page, server.origin);
      const errors = errorsOnConsole(page);
      check(errors.length === 0, `the console shows errors: ${JSON.stringify(errors)}`);
    } finally {
      await context.close();
    }
  });
}

test('the focus starts on Picture1 and Tab goes Picture1, color, Picture2 and round; Space presses, Enter does not',
     async ({browser, server}) => {
  // Where the driver's keys do not reach the page as a person's, the test has a browser of its
  // own on the display, whose keys come from the X server (engines.js, keysAsAPerson).
  const own = engines.keysAsAPerson(engine) ? null : await engines.launch(engine, {onDisplay: true});
  const context = await (own || browser).createBrowserContext();
  try {
    const page = await open(context, server.origin);
    await waitRunning(page);
    const keyboard = await engines.keyboardOf(engine, page);
    const focused = () => page.evaluate(() => document.activeElement.id);
    check(await focused() === 'Picture1', `the focus starts on ${await focused()}`);
    const order = [];
    for (let i = 0; i < 2; ++i) {
      await keyboard.press('Tab');
      order.push(await focused());
    }
    check(order.join(' ') === 'color Picture2', `Tab goes to ${order.join(', ')}`);
    // From the last control the focus goes to the browser's own controls, and through them
    // back to the first; in a browser with none in the Tab order (engines.js), back at once.
    // Keys from the X server go through each of Firefox's controls, BiDi's came back at once.
    await keyboard.press('Tab');
    const outside = await page.evaluate(() => document.activeElement === document.body);
    if (outside || engines.tabsThroughOwnControls(engine)) {
      await keyboard.press('Tab');
      for (let i = 0; i < kOwnControls && await page.evaluate(() => !document.hasFocus()); ++i)
        await keyboard.press('Tab');
    }
    check((outside || !engines.tabsThroughOwnControls(engine)) && await focused() === 'Picture1',
          `Tab does not come round to Picture1: ${await focused()}`);
    await keyboard.press('Tab');
    await keyboard.press('Tab');
    check(await focused() === 'Picture2', `Tab goes to ${await focused()}, not to Picture2`);
    await keyboard.down('Shift');
    await keyboard.press('Tab');
    await keyboard.press('Tab');
    await keyboard.up('Shift');
    check(await focused() === 'Picture1', `Shift+Tab twice comes back to ${await focused()}`);
    await keyboard.press('Tab');
    check(await focused() === 'color', 'the button does not have the focus');

    await keyboard.press('Enter');
    check((await caption(page)).title === 'Form1', 'Enter pressed the button');
    await keyboard.press('Space');
    await waitForTitle(page, kResult);
  } finally {
    await context.close();
    if (own) await own.close();
  }
});

// A call that fails in the middle of a run: the dialog says so, the console has one line, the
// page stays usable and the next click works.
const faults = [
  {operation: 'Point', nth: 1, drawn: false, line: 'Call failed: Picture1.Point (PictureBox)'},
  {operation: 'Caption', nth: 1, drawn: true, line: 'Call failed: Form1.Caption (Form)'},
];
for (const fault of faults) {
  test(`a failing ${fault.operation} shows the error dialog and the next click works`,
       ({browser}) => withCopyOfSite(withSeam, async (server) => {
    const context = await browser.createBrowserContext();
    try {
      const page = await open(context, server.origin);
      await waitRunning(page);
      const face = await faceColour(page);
      const armed = await page.evaluate((op, nth) => Module._fine_color_fail_call(op, nth),
                                        kOperation[fault.operation], fault.nth);
      check(armed === 1, 'the fault could not be armed');
      await page.click('#color');
      await page.waitForFunction(() => document.getElementById('error').open, {timeout: kWait});
      const dialog = await page.evaluate(() => {
        const d = document.getElementById('error');
        return {role: d.getAttribute('role'), modal: d.matches(':modal'),
                title: document.getElementById('error-title').textContent,
                heading: document.getElementById('error-heading').textContent,
                description: document.getElementById('error-description').textContent};
      });
      check(dialog.role === 'alertdialog' && dialog.modal, `the dialog is ${JSON.stringify(dialog)}`);
      check(dialog.title === 'fine-color' && dialog.heading === 'Error 3',
            `the dialog says ${dialog.title} / ${dialog.heading}`);
      check(dialog.description.startsWith(fault.line), `the dialog says ${dialog.description}`);
      const errors = errorsOnConsole(page);
      check(errors.length === 1 &&
                errors[0].text === `fine-color: Error 3 in color_Click: ${dialog.description}`,
            `the console shows ${JSON.stringify(errors)}`);
      check((await caption(page)).title === 'Form1', 'the failed run changed the title');

      // The dialog's backdrop dims the page, so the box is looked at once it is closed.
      await page.click('#error-ok');
      check(!(await page.evaluate(() => document.getElementById('error').open)), 'OK did not close the dialog');
      // The box is looked at once the page without the backdrop has been drawn: WebKit draws
      // it at the next frame, and its screenshot shows what was last drawn.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const expected = afterClick(picture, 320, 237, face);
      await expectCanvas(page, 'Picture2', 1, fault.drawn ? expected.pixels : blank(320, 237, face), 320, 237);
      await page.click('#color');
      await waitForTitle(page, kResult);
      await expectCanvas(page, 'Picture2', 1, expected.pixels, 320, 237);
    } finally {
      await context.close();
    }
  }));
}

test('the security policy allows only the page\'s own origin and the compiling of its module', async ({browser, server}) => {
  const context = await browser.createBrowserContext();
  try {
    const page = await open(context, server.origin);
    await waitRunning(page);
    const attempts = await page.evaluate(async () => {
      const outcome = {};
      // The host resolves nowhere here, so only the policy can say why the fetch fails.
      outcome.fetch = await fetch('http://example.org/').then(() => 'fetched', () => 'refused');
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.body.appendChild(script);
      outcome.inline = window.inlineRan === true ? 'ran' : 'refused';
      await new Promise((resolve) => setTimeout(resolve, 0));  // Lets the reports arrive.
      const policy = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
      const sent = (await fetch('/')).headers.get('Content-Security-Policy');
      return {outcome, violations: window.securityViolations, policy: policy && policy.content, sent};
    });
    check(JSON.stringify(attempts.outcome) === '{"fetch":"refused","inline":"refused"}',
          `the page allowed ${JSON.stringify(attempts.outcome)}`);
    // The server sends the page's own policy too, and each of the two reports a violation.
    check(attempts.sent === attempts.policy,
          `the server sends the policy ${attempts.sent}, and the page states ${attempts.policy}`);
    const reported = [...new Set(attempts.violations.map((v) => v.split(' ')[0]))].sort();
    check(reported.join(' ') === 'connect-src script-src-elem',
          `the policy reported ${JSON.stringify(attempts.violations)}`);
    // Code evaluated by the test itself is exempt from the policy, so that part is read from
    // the policy: every source is the page's own origin, scripts may compile WebAssembly but
    // evaluate no text, and images may come from data: URLs too, as the style sheet's picture
    // does, and from nowhere else.
    const directives = new Map((attempts.policy || '').split(';').map((d) => d.trim().split(/\s+/))
                                   .map(([name, ...sources]) => [name, sources.join(' ')]));
    check(directives.get('default-src') === "'self'" &&
              directives.get('script-src') === "'self' 'wasm-unsafe-eval'" &&
              directives.get('img-src') === "'self' data:",
          `the policy is ${attempts.policy}`);
    for (const [name, sources] of directives) {
      if (name === 'img-src') continue;
      check(/^('self'|'none'|'self' 'wasm-unsafe-eval')$/.test(sources), `${name} allows ${sources}`);
    }
  } finally {
    await context.close();
  }
});

test('a screen reader finds the pictures, the button and the result', async ({browser, server}) => {
  const context = await browser.createBrowserContext();
  try {
    const page = await open(context, server.origin);
    await waitRunning(page);
    await page.click('#color');
    await waitForTitle(page, kResult);
    const nodes = [];
    (function walk(node) {
      if (!node) return;
      nodes.push(node);
      for (const child of node.children || []) walk(child);
    })(await page.accessibility.snapshot({interestingOnly: false}));
    const find = (role, name) => nodes.find((n) => n.role === role && n.name === name);
    for (const [role, name, description] of [
      ['image', 'Picture', 'The picture that is searched'],
      ['image', 'Result', 'The red samples of the picture'],
      ['button', 'Fine color', 'Finds the red region'],
    ]) {
      const node = find(role, name);
      check(node, `no ${role} named ${name} in ${JSON.stringify(nodes.map((n) => [n.role, n.name]))}`);
      check((node.description || '').startsWith(description),
            `${name} is described as ${JSON.stringify(node.description)}`);
    }
    const live = await page.evaluate(() => {
      const region = document.getElementById('announce');
      return {live: region.getAttribute('aria-live'), text: region.textContent};
    });
    check(live.live === 'polite' && live.text === kResult, `the live region is ${JSON.stringify(live)}`);
  } finally {
    await context.close();
  }
});

// Where the client area and each control lie in the page, in CSS pixels.
function layoutOf(page) {
  return page.evaluate(() => {
    const rect = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].join(',');
    };
    return ['client', 'Picture1', 'color', 'Picture2'].map(rect).join(' ');
  });
}

test('the page shows the window before its program runs, and the program takes that window over',
     async ({browser, server}) => {
  const context = await browser.createBrowserContext();
  try {
    // The element that the page's markup made, noted as the parser makes it, by the first
    // script of a copy of the site.
    const noteWindow = (folder) => withFirstScript(folder, () => {
      new MutationObserver((changes, observer) => {
        const element = document.getElementById('window');
        if (element) {
          window.pageWindow = element;
          observer.disconnect();
        }
      }).observe(document, {childList: true, subtree: true});
    });
    const running = await withCopyOfSite(noteWindow, async (copy) => {
      const page = await open(context, copy.origin);
      await waitRunning(page);
      check(await page.evaluate(() => document.getElementById('window') === window.pageWindow),
            'the program put in a window of its own in place of the page\'s');
      return layoutOf(page);
    });

    // Without the program's script, the window is laid out as the program shows it.
    const alone = await withCopyOfSite(
        (folder) => fs.rmSync(path.join(folder, 'fine-color.js')),
        async (copy) => {
          const p = await open(context, copy.origin);
          check(await p.evaluate(() => document.documentElement.dataset.state) === 'failed',
                'the page without its program did not say so');
          return layoutOf(p);
        });
    check(alone === running, `the page's own window lies at ${alone}, the program's at ${running}`);

    // A page whose window is not the program's gets the program's, in the same place.
    const other = await withCopyOfSite(
        (folder) => {
          const index = path.join(folder, 'index.html');
          fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
                                      .replace(/data-markup="[0-9a-f]+"/, 'data-markup="other"'));
          noteWindow(folder);
        },
        async (copy) => {
          const p = await open(context, copy.origin);
          await waitRunning(p);
          check(await p.evaluate(() => document.getElementById('window') !== window.pageWindow),
                'the program took over a window that is not its own');
          return layoutOf(p);
        });
    check(other === running, `the window that the program put in lies at ${other}, not ${running}`);
  } finally {
    await context.close();
  }
});

// At each scale: the page shows the source picture in Picture1 before its program has started,
// and the program draws the same pixels when it takes the window over. The module is held back
// until the picture has been checked.
for (const scale of [1, 2]) {
  test(`the page shows the picture before its program runs, to the pixel at device pixel ratio ${scale}`,
       async ({browser, server}) => {
    const context = await (await engines.atRatio(browser, scale)).createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({width: 640, height: 640, deviceScaleFactor: scale});
      await page.evaluateOnNewDocument(() => {
        window.securityViolations = [];
        document.addEventListener('securitypolicyviolation', (event) => {
          window.securityViolations.push(event.violatedDirective + ' ' + event.blockedURI);
        });
      });
      // The module is held back by the server in front of the site's.
      const held = [];
      let holding = true;
      const holdModule = (request, response, passOn) => {
        if (!holding || new URL(request.url, 'http://x').pathname !== '/fine-color.wasm') return false;
        held.push(passOn);
        return true;
      };
      await withServerInFront(server, holdModule, async (origin) => {
        await page.goto(origin + '/', {timeout: kWait, waitUntil: 'domcontentloaded'});
        // The picture is the style sheet's; once an image of the same address is decoded, the
        // page has it too, and the next frames show it.
        await page.waitForFunction(() => document.styleSheets.length > 0 &&
                                         getComputedStyle(document.getElementById('Picture1'))
                                             .backgroundImage !== 'none', {timeout: kWait})
            .catch(() => {});
        const shown = await page.evaluate(async () => {
          const canvas = document.getElementById('Picture1');
          const image = /^url\("(.*)"\)$/.exec(getComputedStyle(canvas).backgroundImage);
          if (!image) return false;
          const decoded = new Image();
          decoded.src = image[1];
          await decoded.decode();
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          return true;
        });
        check(shown, 'the page shows no picture in Picture1 before its program runs');
        check(held.length > 0, 'the page did not ask for its module');
        // A state that the page has not set reads as undefined, which WebDriver gives as null.
        check(await page.evaluate(() => document.documentElement.dataset.state === undefined),
              'the program started without its module');
        const face = await faceColour(page);
        await expectCanvas(page, 'Picture1', scale, picture.pixels, picture.width, picture.height);
        await expectCanvas(page, 'Picture2', scale, blank(320, 237, face), 320, 237);

        holding = false;
        for (const passOn of held.splice(0)) passOn();
        await page.waitForFunction(() => document.documentElement.dataset.state, {timeout: kWait});
        await waitRunning(page);
        await expectCanvas(page, 'Picture1', scale, picture.pixels, picture.width, picture.height);
        await expectCanvas(page, 'Picture2', scale, blank(320, 237, face), 320, 237);
        await noSecurityViolations(page);
      });
    } finally {
      await context.close();
    }
  });
}

test('the page starts from a server that does not say that its module is WebAssembly',
     async ({browser, server}) => {
  const context = await browser.createBrowserContext();
  try {
    // The module comes with a type that is not WebAssembly's, from the server in front.
    const wasm = fs.readFileSync(path.join(siteFolder, 'fine-color.wasm'));
    const asOctets = (request, response) => {
      if (new URL(request.url, 'http://x').pathname !== '/fine-color.wasm') return false;
      response.writeHead(200, {'Content-Type': 'application/octet-stream', 'Content-Length': wasm.length});
      response.end(request.method === 'HEAD' ? undefined : wasm);
      return true;
    };
    await withServerInFront(server, asOctets, async (origin) => {
      const page = await open(context, origin);
      await waitRunning(page);
      await page.click('#color');
      await waitForTitle(page, kResult);
    });
  } finally {
    await context.close();
  }
});

test('a browser without WebAssembly gets a sentence, and a program that fails to load one line',
     async ({browser, server}) => {
  const context = await browser.createBrowserContext();
  try {
    // WebAssembly is taken away by the first script of a copy of the site.
    let status = await withCopyOfSite(
        (folder) => withFirstScript(folder, () => {
          delete window.WebAssembly;
        }),
        async (copy) => {
          const without = await open(context, copy.origin);
          return without.evaluate(() => {
            const s = document.getElementById('status');
            return {role: s.getAttribute('role'), hidden: s.hidden, text: s.textContent};
          });
        });
    check(status.role === 'alert' && !status.hidden && /WebAssembly/.test(status.text),
          `without WebAssembly the page says ${JSON.stringify(status)}`);

    // The same site with its module missing.
    const broken = await withCopyOfSite(
        (folder) => fs.rmSync(path.join(folder, 'fine-color.wasm')),
        (copy) => open(context, copy.origin));
    status = await broken.evaluate(() => ({
      state: document.documentElement.dataset.state,
      text: document.getElementById('status').textContent,
    }));
    check(status.state === 'failed' && /^fine-color could not start: /.test(status.text) &&
              !status.text.includes('\n'),
          `with no module the page says ${JSON.stringify(status)}`);
  } finally {
    await context.close();
  }
});

test('the manifest names the program, and its icons are the program icon scaled by whole factors',
     async ({server}) => {
  const manifest = JSON.parse(fs.readFileSync(path.join(siteFolder, 'manifest.webmanifest'), 'utf8'));
  check(manifest.name === 'fine-color', `the manifest names ${manifest.name}`);
  const source = icon.largestColourImage(icon.readIcon(fs.readFileSync(path.join(siteFolder, 'favicon.ico'))));
  const sizes = manifest.icons.map((i) => i.sizes).sort();
  check(sizes.join(' ') === '192x192 512x512', `the icons are ${sizes}`);
  for (const entry of manifest.icons) {
    const png = readPng(fs.readFileSync(path.join(siteFolder, entry.src)));
    const factor = png.width / source.size;
    check(Number.isInteger(factor) && png.width === png.height, `${entry.src} is ${png.width} × ${png.height}`);
    for (let y = 0; y < png.height; ++y) {
      for (let x = 0; x < png.width; ++x) {
        const a = 4 * (y * png.width + x);
        const b = 4 * (Math.floor(y / factor) * source.size + Math.floor(x / factor));
        const same = png.rgba[a + 3] === source.rgba[b + 3] &&
            (png.rgba[a + 3] === 0 || png.rgba.subarray(a, a + 3).equals(source.rgba.subarray(b, b + 3)));
        check(same, `${entry.src} differs from the icon at (${x}, ${y})`);
      }
    }
  }
  check(server.requests.every((r) => r.status === 200),
        `the site was asked for what it lacks: ${JSON.stringify(server.requests.filter((r) => r.status !== 200))}`);
});

// Last, as it takes the server away: after one visit the site loads and works with no network.
test('after one visit the page loads and works offline', async ({server}) => {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-offline-'));
  const browser = await launch(userDataDir);
  try {
    const page = await open(browser.defaultBrowserContext(), server.origin);
    await waitRunning(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: kWait});
    await server.close();
    await page.reload({timeout: kWait});
    await page.waitForFunction(() => document.documentElement.dataset.state, {timeout: kWait});
    await waitRunning(page);
    await page.click('#color');
    await waitForTitle(page, kResult);
    const face = await faceColour(page);
    await expectCanvas(page, 'Picture2', 1, afterClick(picture, 320, 237, face).pixels, 320, 237);
    onlyOwnOrigin(page, server.origin);
  } finally {
    await browser.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  }
});

(async () => {
  // The test keeps its own log of the requests that the site got.
  const requests = [];
  const server = {requests, ...await serve(siteFolder, {onRequest: (r) => requests.push(r)})};
  const browser = await launch();
  let passed = false;
  try {
    passed = await engines.runTests('browser', engine, checks, {browser, server});
  } finally {
    await browser.close();
    await server.close();
  }
  process.exit(passed ? 0 : 1);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
