// The browser engines that the page's tests drive, by name: Debian's Chromium and Firefox ESR
// through puppeteer-core (Chromium over its DevTools protocol, Firefox over WebDriver BiDi), and
// WebKitGTK's MiniBrowser through WebKitWebDriver, over W3C WebDriver spoken in plain HTTP.
//
//   const engines = require('./engines.js');
//   const browser = await engines.launch('webkit');
//   const context = await browser.createBrowserContext();
//   const page = await context.newPage();
//   await page.setViewport({width: 640, height: 640, deviceScaleFactor: 1});
//   await page.goto(origin + '/');
//   ...
//   await browser.close();
//
// For Chromium and Firefox the objects are puppeteer's own. For WebKit they offer the part of
// puppeteer's that the tests use: a browser context is a WebDriver session, so a browser of
// its own with nothing kept; a page is one of its windows, and a page at another device pixel
// ratio is one of a browser started at that ratio (atRatio). Firefox's pages take the space
// bar by puppeteer's other name for it too. What an engine cannot run is the list kCannot
// below, the one place where a check is excused in an engine: a suite runs its tests through
// `runTests`, which consults it and counts each kind in the suite's summary line, or asks
// `cannotRun` before a check of its own.
//
// No browser is downloaded: the engines are the packages firefox-esr, chromium and
// webkit2gtk-driver (scripts/install-deps.sh). WebKitGTK shows its windows on X, so a test in
// WebKit runs on a display (on-x-display.sh gives it one).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const kNames = ['chromium', 'firefox', 'webkit'];
// MiniBrowser's narrowest viewport, in CSS pixels, which its toolbar keeps; a narrower one is
// a frame (WebKitPage.setViewport), in the page kFrameHost of the site's copy (addFrameHost).
const kNarrowest = 480;
const kFrameHost = '/engine-frame.html';
const kWait = 10000;  // The longest wait for the driver, in milliseconds.

const kChromium = process.env.FINE_COLOR_CHROMIUM || '/usr/bin/chromium';
const kFirefox = process.env.FINE_COLOR_FIREFOX || '/usr/bin/firefox-esr';
const kWebKitDriver = process.env.FINE_COLOR_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const kMiniBrowser = process.env.FINE_COLOR_MINIBROWSER ||
    '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// The checks that an engine cannot run or passes only in part, each with its reason: the one
// list of them. A check is a test's name, or a part of tests in parentheses. Its kind:
// - 'not run': the engine cannot run the test, which is not run there and is counted;
// - 'in part': the test runs, but this part of it runs only as far as the reason says; the
//   entry names the suite whose tests have the part, in whose summary line it is counted;
// - 'fails': the test runs and fails in the engine for a reason that is not the page's, as
//   the reason says; it is counted apart, and if it ever passes it fails, so that the entry
//   goes.
const kScreenReader = 'a screen reader finds the pictures, the button and the result';
const kBeforePage = 'W3C WebDriver runs no script before the page\'s own';
const kPrinted = 'a printed page shows the result dark on light, and both pictures';
const kCannot = [
  {engine: 'firefox', check: kScreenReader, kind: 'not run',
   reason: 'puppeteer reads the accessibility tree over the DevTools protocol only; WebDriver BiDi ' +
           'has no accessibility module'},
  {engine: 'webkit', check: kScreenReader, kind: 'not run',
   reason: 'W3C WebDriver gives an element\'s computed role and label but not its description, ' +
           'which this test reads'},
  {engine: 'webkit', check: 'the first frame against a bare page', kind: 'not run',
   reason: `${kBeforePage}, which the bench needs to see the page's first paint and frame`},
  {engine: 'webkit', check: '(what the page reports while it loads)', kind: 'in part',
   suite: 'browser',
   reason: `${kBeforePage} and shows neither the console nor the requests: they are read in the ` +
           'page, from the console and the resource timings, from the moment the page has ' +
           'loaded; the security policy\'s reports and the console\'s errors of the loading ' +
           'itself are not seen'},
  {engine: 'webkit', check: '(Tab from the last control to the browser\'s own controls)', kind: 'in part',
   suite: 'browser',
   reason: 'MiniBrowser under WebDriver has no controls of its own in the Tab order, so Tab from ' +
           'the last control comes straight back to the first, as a trap of the page\'s would'},
  // The page as a screen reader and the themes of a reader's system meet it
  // (accessibility_test.js).
  ...['firefox', 'webkit'].flatMap((engine) => [
    {engine, check: 'Chromium\'s accessibility tree has the window, its title as the one heading, both pictures and the button, named and described',
     kind: 'not run',
     reason: engine === 'firefox'
       ? 'the accessibility tree is read over the DevTools protocol only; WebDriver BiDi has no accessibility module'
       : 'the accessibility tree is read over the DevTools protocol only; W3C WebDriver gives an ' +
         'element\'s computed role and label, but neither its description nor the tree'},
    {engine, check: '(the live region read from the accessibility tree)', kind: 'in part',
     suite: 'accessibility',
     reason: 'the three runs\' texts in the live region are read from the document, through a ' +
             'mutation observer, not from an accessibility tree, which only the DevTools protocol gives'},
    {engine, check: '(the more-contrast and forced-colours themes)', kind: 'in part',
     suite: 'accessibility',
     reason: 'puppeteer sets media features over the DevTools protocol only, and the dark theme is ' +
             (engine === 'firefox'
               ? 'set here through Firefox\'s pref layout.css.prefers-color-scheme.content-override; ' +
                 'more contrast and forced colours come from the system\'s high-contrast settings, ' +
                 'which these tests do not set'
               : 'set here through MiniBrowser\'s --dark-mode; WebKitGTK has no setting for more ' +
                 'contrast or forced colours') +
             ': the contrast and focus are checked in the light and dark themes'},
  ]),
  {engine: 'webkit', check: 'the rules of the other themes change no pixel of the window in the light theme',
   kind: 'not run',
   reason: 'WebKitGTK draws two loads of the same page with the same rules a few pixels apart, at ' +
           'the diagonal joins of the frames\' two-coloured corners and the edges of the button, ' +
           'so two loads cannot be compared to the pixel'},
  {engine: 'webkit', check: '(the button\'s face as its computed background)', kind: 'in part',
   suite: 'accessibility',
   reason: 'WebKitGTK draws the button, whose face the page leaves to the system and its colour ' +
           'scheme, with GTK\'s own face, light or dark, while its computed background stays ' +
           'the light grey of ButtonFace: the caption\'s contrast is measured against the face ' +
           'that it shows'},
  // The page on other screens and in bad starts (screens_test.js).
  {engine: 'firefox', check: '(the CPU slowed down six times)', kind: 'in part', suite: 'screens',
   reason: 'Firefox has no means, in WebDriver BiDi or in its prefs, to slow a page\'s CPU: the ' +
           'early clicks and presses of Space are given with the module held back two seconds, ' +
           'on a CPU at full speed'},
  {engine: 'firefox', check: kPrinted, kind: 'fails',
   reason: 'Firefox prints through WebDriver BiDi at its own margins and scale, not at the ' +
           'places of the page\'s layout for print at which the test reads the paper, and it ' +
           'resamples the pictures; that the page prints in Firefox is yet to be shown'},
  ...[[360, 2.625], [393, 2.75]].map(([width, ratio]) => ({
    engine: 'webkit', check: `the window fits ${width} CSS px at device pixel ratio ${ratio} (scaled), and a tap gives the result`,
    kind: 'not run',
    reason: 'WebKitGTK takes its device pixel ratio from GTK\'s scale of the screen (GDK_SCALE), ' +
            'a whole number, and W3C WebDriver cannot set one'})),
  ...['two clicks', 'Space twice on the button'].map((input) => ({
    engine: 'webkit', check: `${input} as soon as the button shows, on a slow CPU with the module late, gives the result`,
    kind: 'not run',
    reason: 'W3C WebDriver can neither slow the CPU nor hold a request back, and it gives the ' +
            'test the page only once the page has loaded'})),
  {engine: 'webkit', check: kPrinted, kind: 'not run',
   reason: 'WebKitWebDriver 2.50 answers W3C WebDriver\'s Print Page as an unknown command, and ' +
           'MiniBrowser prints only through its dialog'},
  {engine: 'webkit', check: 'a module whose download fails is told in front of the page', kind: 'not run',
   reason: 'W3C WebDriver cannot make a request fail on the network'},
];

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The entry of kCannot for the engine and test, as {kind, reason}, or null.
function excused(engine, name) {
  return kCannot.find((c) => c.engine === engine && c.check === name) || null;
}

// The reason why the engine cannot run the test, or null if it can.
function cannotRun(engine, name) {
  const entry = excused(engine, name);
  return entry && entry.kind === 'not run' ? entry.reason : null;
}

// The parts of the suite's tests that the engine runs only in part, each as {check, reason}.
function partly(engine, suite) {
  return kCannot.filter((c) => c.engine === engine && c.kind === 'in part' && c.suite === suite);
}

// Whether the browser's own controls take the focus in the Tab order, after the page's last
// control.
function tabsThroughOwnControls(engine) {
  return engine !== 'webkit';
}

// Runs the suite's named tests, as {name, body(argument)}, each with its entry of kCannot,
// prints a line for each and the suite's summary in the engine, and resolves to whether they all passed or failed as
// listed.
async function runTests(suite, engine, tests, argument) {
  let passed = 0, failed = 0, known = 0, notRun = 0;
  for (const {name, body} of tests) {
    const entry = excused(engine, name);
    if (entry && entry.kind === 'not run') {
      ++notRun;
      console.log(`not run in ${engine} - ${name}: ${entry.reason}`);
      continue;
    }
    try {
      await body(argument);
      if (entry && entry.kind === 'fails') {
        ++failed;
        console.log(`not ok - ${name}: passes in ${engine}, which engines.js says it fails; ` +
                    'the entry is to go');
      } else {
        ++passed;
        console.log(`ok - ${name}`);
      }
    } catch (error) {
      const text = String(error && error.stack || error).replace(/\n/g, '\n  ');
      if (entry && entry.kind === 'fails') {
        ++known;
        console.log(`not ok, as listed for ${engine} - ${name}: ${entry.reason}\n  ${text}`);
      } else {
        ++failed;
        console.log(`not ok - ${name}\n  ${text}`);
      }
    }
  }
  const parts = partly(engine, suite);
  for (const {check: part, reason} of parts) console.log(`run in part in ${engine} - ${part}: ${reason}`);
  console.log(`${suite} in ${engine}: ${passed} passed, ${failed} failed, ${known} failed as listed, ` +
              `${notRun} not run, ${parts.length} run in part (engines.js lists why)`);
  return failed === 0 && passed > 0;
}

// The engine named by the command line's --engine=NAME or by FINE_COLOR_ENGINE; Chromium if
// neither names one. The arguments without that option are returned as `rest`.
function fromArguments(argv) {
  let engine = process.env.FINE_COLOR_ENGINE || 'chromium';
  const rest = [];
  for (const a of argv) {
    const m = /^--engine=(.*)$/.exec(a);
    if (m) engine = m[1];
    else rest.push(a);
  }
  check(kNames.includes(engine), `no engine named ${engine}; the engines are ${kNames.join(', ')}`);
  return {engine, rest};
}

function requirePuppeteer() {
  try {
    return require('puppeteer-core');
  } catch (error) {
    throw new Error('puppeteer-core is missing; run npm ci in forms/web/tests');
  }
}

// Launches the engine. Options: userDataDir, a profile folder for Chromium and Firefox (a
// WebKit session keeps its data as long as it lives); onDisplay, for Firefox, shows its window
// on the X display, for keys pressed as a person presses them (keyboardOf); firefoxPrefs,
// Firefox's further prefs. Every host but 127.0.0.1 is refused. Chromium and Firefox set the
// device pixel ratio page by page; WebKitGTK takes it from GTK's scale of the screen, a whole
// number, for the browser as a whole: `atRatio(browser, ratio)` gives a browser whose pages
// show at that ratio.
async function launch(engine, {userDataDir, onDisplay = false, firefoxPrefs = {}} = {}) {
  check(kNames.includes(engine), `no engine named ${engine}`);
  if (engine === 'chromium') {
    const args = [
      '--force-color-profile=srgb',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
      '--no-first-run',
      '--disable-background-networking',
    ];
    // Chromium's sandbox cannot run as root, and the continuous integration runs as root.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const browser = await requirePuppeteer().launch(
        {executablePath: kChromium, headless: true, args, userDataDir});
    browser.engine = engine;
    browser.atRatio = async () => browser;
    return browser;
  }
  if (engine === 'firefox') {
    if (onDisplay) check(process.env.DISPLAY, 'Firefox on a display needs one: run the test with on-x-display.sh');
    // Every host but 127.0.0.1, which Firefox never sends through a proxy, goes to a proxy
    // that is not there, so it is refused as Chromium's resolver rule refuses it; and Firefox
    // asks nothing of the network on its own.
    const browser = await requirePuppeteer().launch({
      browser: 'firefox',
      executablePath: kFirefox,
      headless: !onDisplay,
      userDataDir,
      extraPrefsFirefox: {
        'network.proxy.type': 1,
        'network.proxy.http': '127.0.0.1',
        'network.proxy.http_port': 9,
        'network.proxy.ssl': '127.0.0.1',
        'network.proxy.ssl_port': 9,
        'network.proxy.no_proxies_on': '127.0.0.1',
        'network.proxy.allow_hijacking_localhost': false,
        'network.captive-portal-service.enabled': false,
        'network.connectivity-service.enabled': false,
        'app.update.enabled': false,
        'browser.safebrowsing.update.enabled': false,
        'browser.shell.checkDefaultBrowser': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        ...firefoxPrefs,
      },
      env: {...process.env, MOZ_CRASHREPORTER_DISABLE: '1', MOZ_DISABLE_AUTO_SAFE_MODE: '1'},
    });
    browser.engine = engine;
    browser.atRatio = async () => browser;
    return withKeyNames(browser);
  }
  return WebKit.launch(1);
}

// A browser of the engine that runs no script of a page, for the engines where a page cannot
// be told so on its own (closed by the caller); null where it can (puppeteer's
// page.setJavaScriptEnabled over the DevTools protocol). The test still reads the page.
async function withoutJavaScript(browser) {
  if (browser.engine === 'chromium') return null;
  if (browser.engine === 'firefox') {
    // Firefox then runs none of puppeteer's scripts in the page's own world either: they run
    // in a world of their own, which sees the same document.
    const made = await launch('firefox', {firefoxPrefs: {'javascript.enabled': false}});
    const page = (p) => {
      p.evaluate = (...args) => p.mainFrame().isolatedRealm().evaluate(...args);
      // A wait there cannot time itself in the page, where no script runs: it asks again.
      p.waitForFunction = async (fn, {timeout = kWait} = {}, ...args) => {
        const started = Date.now();
        for (;;) {
          const value = await p.evaluate(fn, ...args);
          if (value) return value;
          if (Date.now() - started > timeout)
            throw new Error(`waited ${timeout} ms in vain for ${String(fn).slice(0, 200)}`);
          await sleep(50);
        }
      };
      return p;
    };
    const createBrowserContext = made.createBrowserContext.bind(made);
    made.createBrowserContext = async (...args) => {
      const context = await createBrowserContext(...args);
      const newPage = context.newPage.bind(context);
      context.newPage = async (...a) => page(await newPage(...a));
      return context;
    };
    return made;
  }
  // MiniBrowser's setting that turns a page's scripts off; WebDriver's own still run.
  return WebKit.launch(browser.ratio, ['--enable-javascript=false']);
}

// A browser of the engine that shows pages with the media features {name: value} of a reader's
// system, where a page cannot be told them on its own (closed by the caller): Firefox with its
// pref for the colour scheme, MiniBrowser in its dark mode; null where the engine cannot show
// them so, or where a page is told them itself (Chromium, over the DevTools protocol). Only a
// colour scheme is given so.
async function withMedia(browser, features) {
  if (browser.engine === 'chromium') return null;
  const names = Object.keys(features);
  if (names.length !== 1 || names[0] !== 'prefers-color-scheme' ||
      !['dark', 'light'].includes(features['prefers-color-scheme'])) return null;
  const dark = features['prefers-color-scheme'] === 'dark';
  if (browser.engine === 'firefox') {
    return launch('firefox', {firefoxPrefs: {'layout.css.prefers-color-scheme.content-override': dark ? 0 : 1}});
  }
  return dark ? WebKit.launch(browser.ratio, [...browser.args, '--dark-mode']) : null;
}

// Slows the page's CPU down `rate` times where the engine can (Chromium, over the DevTools
// protocol), and resolves to a function that sets it back; to null where it cannot.
async function slowCpu(engine, page, rate) {
  if (engine !== 'chromium') return null;
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', {rate});
  return () => cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
}

// Lays the page out for print, or for the screen again (on false): puppeteer's media type
// over the DevTools protocol where the engine has it; elsewhere the page's own rules for print
// are made to hold on the screen too, through the style sheets' object model.
async function layOutForPrint(engine, page, on) {
  if (engine === 'chromium') return page.emulateMediaType(on ? 'print' : null);
  const changed = await page.evaluate((on) => {
    let rules = 0;
    const visit = (list) => {
      for (const rule of list) {
        if (typeof CSSMediaRule !== 'undefined' && rule instanceof CSSMediaRule) {
          const media = [...rule.media];
          if (media.includes('print') && !media.includes('screen') && on) {
            rule.media.appendMedium('screen');
            rule.engineScreen = true;
            ++rules;
          } else if (rule.engineScreen && !on) {
            rule.media.deleteMedium('screen');
            delete rule.engineScreen;
            ++rules;
          }
          visit(rule.cssRules);
        }
      }
    };
    for (const sheet of document.styleSheets) visit(sheet.cssRules);
    return rules;
  }, on);
  check(changed > 0, 'the page has no rules for print to lay it out by');
}

// A browser like `browser` whose pages show at the device pixel ratio: the browser itself
// where a page sets its own ratio; in WebKitGTK, one started at that scale (a whole number),
// which closes with `browser`.
function atRatio(browser, ratio) {
  return browser.atRatio(ratio);
}

// Puppeteer over WebDriver BiDi knows the space bar as ' ' only, and over the DevTools
// protocol as 'Space' too: the pages of the browser take both names.
function withKeyNames(browser) {
  const page = (made) => {
    const keyboard = made.keyboard;
    for (const name of ['press', 'down', 'up']) {
      const original = keyboard[name].bind(keyboard);
      keyboard[name] = (key, options) => original(key === 'Space' ? ' ' : key, options);
    }
    return made;
  };
  const context = (made) => {
    const newPage = made.newPage.bind(made);
    made.newPage = async (...args) => page(await newPage(...args));
    return made;
  };
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...args) => page(await newPage(...args));
  const createBrowserContext = browser.createBrowserContext.bind(browser);
  browser.createBrowserContext = async (...args) => context(await createBrowserContext(...args));
  const own = context(browser.defaultBrowserContext());
  browser.defaultBrowserContext = () => own;
  return browser;
}

// Whether the engine's driver sends its keys as a person's reach the page. Firefox under
// WebDriver BiDi sends them into the page even while the focus is in Firefox's own controls:
// once Tab has taken the focus there, the next Tab that BiDi sends moves the focus in the page
// but leaves the page's window unfocused (document.hasFocus() false), and Space then presses
// no button. The same keys from the X server, to Firefox's window, come back through its own
// controls into a focused page, where Space presses the button. So a test of the Tab order in
// Firefox launches it onDisplay and presses its keys through keyboardOf.
function keysAsAPerson(engine) {
  return engine !== 'firefox';
}

// The X server's names of the keys that the tests press.
const kXKeys = {Tab: 'Tab', Space: 'space', ' ': 'space', Enter: 'Return', Shift: 'Shift_L'};

// The page's keyboard as press, down and up: the driver's where its keys reach the page as a
// person's (keysAsAPerson), otherwise keys that xdotool sends through the X server to the
// browser's window on the display. Such a key is done once the page has had its keyup, or,
// where the focus is in the browser's own controls and the page has none, after a while.
async function keyboardOf(engine, page) {
  if (keysAsAPerson(engine)) return page.keyboard;
  const xdotool = (...args) => childProcess.execFileSync('xdotool', args, {encoding: 'utf8'});
  const windows = xdotool('search', '--onlyvisible', '--class', 'firefox').trim().split('\n');
  check(windows.length === 1 && windows[0], `Firefox shows ${windows.length} windows on the display`);
  xdotool('windowfocus', '--sync', windows[0]);
  await page.evaluate(() => {
    window.keyupsSeen = 0;
    window.addEventListener('keyup', () => ++window.keyupsSeen, true);
  });
  const send = async (action, key) => {
    const name = kXKeys[key];
    check(name, `no X name for the key ${key}`);
    const before = await page.evaluate(() => window.keyupsSeen);
    xdotool(action, name);
    if (action === 'keydown') return sleep(50);
    for (const start = Date.now(); Date.now() - start < 500; await sleep(20)) {
      if (await page.evaluate(() => window.keyupsSeen) > before) return undefined;
    }
    return undefined;
  };
  return {
    press: (key) => send('key', key),
    down: (key) => send('keydown', key),
    up: (key) => send('keyup', key),
  };
}

// A free port on 127.0.0.1 for the driver.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Writes an 8-bit RGBA image as a PNG file.
function writePng({width, height, rgba}) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])) >>> 0, 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // Bits per channel.
  header[9] = 6;  // RGBA.
  const raw = Buffer.alloc((4 * width + 1) * height);
  for (let y = 0; y < height; ++y)
    rgba.copy(raw, y * (4 * width + 1) + 1, 4 * width * y, 4 * width * (y + 1));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The keys that the tests press, as WebDriver names them.
const kKeys = {Tab: '\uE004', Enter: '\uE007', Space: ' ', Shift: '\uE008', Escape: '\uE00C'};
function keyValue(key) {
  check(kKeys[key] !== undefined || key.length === 1, `no WebDriver value for the key ${key}`);
  return kKeys[key] !== undefined ? kKeys[key] : key;
}

// The recorder that a WebKit page gets once it has loaded: what it logs on its console and
// what it fails with, kept until the test reads them.
function recordConsole() {
  if (window.engineConsole) return;
  window.engineConsole = [];
  for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[type];
    console[type] = function (...values) {
      window.engineConsole.push({type: type === 'warn' ? 'warning' : type, text: values.map(String).join(' ')});
      return original.apply(console, values);
    };
  }
  window.addEventListener('error', (event) => {
    window.engineConsole.push({type: 'pageerror', text: event.message});
  });
  window.addEventListener('unhandledrejection', (event) => {
    window.engineConsole.push({type: 'pageerror', text: String(event.reason)});
  });
}

// Where the engine tells the console only from the moment a page has loaded, as WebKit does
// through WebDriver, a copy of the site in `folder` gets the recorder as the first script of
// its page, so that the console is read from the page's start; the page's security policy
// allows a script of its own origin.
function recordConsoleFromStart(engine, folder) {
  if (engine !== 'webkit') return;
  fs.writeFileSync(path.join(folder, 'engine-console.js'),
                   `'use strict';\n(${recordConsole})();\n`);
  const index = path.join(folder, 'index.html');
  const page = fs.readFileSync(index, 'utf8');
  check(page.includes('<meta charset="utf-8">'), `${index} has no character set to put the recorder after`);
  fs.writeFileSync(index, page.replace('<meta charset="utf-8">',
                                       '<meta charset="utf-8">\n<script src="engine-console.js"></script>'));
}

// Whether the engine runs a test's script before the page's own only from a copy of the site
// whose page has it as its first script (putScriptBeforePage), as WebKit through WebDriver
// does; the others run it through puppeteer's evaluateOnNewDocument.
function scriptsBeforePageFromCopy(engine) {
  return engine === 'webkit';
}

// Puts `fn` into the copy of the site in `folder` as a script that the page runs before its
// own, under `name`; the page's security policy allows a script of its own origin.
function putScriptBeforePage(folder, name, fn) {
  fs.writeFileSync(path.join(folder, name), `'use strict';\n(${fn})();\n`);
  const index = path.join(folder, 'index.html');
  const page = fs.readFileSync(index, 'utf8');
  check(page.includes('<meta charset="utf-8">'), `${index} has no character set to put ${name} after`);
  fs.writeFileSync(index, page.replace('<meta charset="utf-8">',
                                       `<meta charset="utf-8">\n<script src="${name}"></script>`));
}

// Where an engine's window cannot be as narrow as a test's viewport, as MiniBrowser's cannot,
// a copy of the site in `folder` gets the page that shows the site in a frame of that width:
// a page of the site's origin, which its security policy lets frame the site; the frame's
// size is set from the test.
function addFrameHost(engine, folder) {
  if (engine !== 'webkit') return;
  fs.writeFileSync(path.join(folder, kFrameHost.slice(1)),
                   '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n' +
                   '<title>A frame of the page</title>\n</head>\n<body>\n' +
                   '<iframe id="engine-frame" title="fine-color"></iframe>\n</body>\n</html>\n');
}

// WebKitGTK through WebKitWebDriver: one driver for the browser, one session for each context.
class WebKit {
  // Starts the driver, whose browser shows its pages at GTK's scale `ratio`, a whole number.
  // `args` are MiniBrowser's further options for every session.
  static async launch(ratio, args = []) {
    check(process.env.DISPLAY, 'WebKitGTK needs an X display: run the test with on-x-display.sh');
    check(Number.isInteger(ratio) && ratio >= 1,
          `WebKitGTK on X shows pages at a whole device pixel ratio only, not ${ratio}`);
    const port = await freePort();
    const log = [];
    const env = {...process.env, GDK_SCALE: String(ratio)};
    const driver = childProcess.spawn(kWebKitDriver, [`--port=${port}`],
                                      {stdio: ['ignore', 'pipe', 'pipe'], env});
    const keep = (data) => log.push(String(data));
    driver.stdout.on('data', keep);
    driver.stderr.on('data', keep);
    // The driver goes with the test, even one that ends without closing the browser.
    const stop = () => driver.kill();
    process.once('exit', stop);
    driver.once('exit', () => process.removeListener('exit', stop));
    const browser = new WebKit(driver, `http://127.0.0.1:${port}`, log, ratio, args);
    const started = Date.now();
    for (;;) {
      try {
        const status = await browser.call('GET', '/status');
        if (status && status.ready !== false) break;
      } catch (error) {
        if (driver.exitCode !== null || Date.now() - started > kWait)
          throw new Error(`WebKitWebDriver does not start: ${error.message}\n${log.join('')}`);
      }
      await sleep(50);
    }
    return browser;
  }

  constructor(driver, base, log, ratio, args) {
    this.engine = 'webkit';
    this.args = args;
    this.driver = driver;
    this.base = base;
    this.log = log;
    this.ratio = ratio;
    this.contexts = new Set();
    this.defaultContext = null;
    this.others = new Map();  // The browsers at other ratios, by ratio.
  }

  async atRatio(ratio) {
    if (ratio === this.ratio) return this;
    if (!this.others.has(ratio)) this.others.set(ratio, await WebKit.launch(ratio, this.args));
    return this.others.get(ratio);
  }

  // One command of the W3C WebDriver protocol; its value, or the error that it answers. Where
  // the driver gives no answer at all, in time or at all, the error says so as `noAnswer`.
  async call(method, where, body) {
    let response;
    try {
      response = await fetch(this.base + where, {
        method,
        headers: {'Content-Type': 'application/json; charset=utf-8'},
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(60000),
      });
    } catch (error) {
      const unanswered = new Error(`WebDriver ${method} ${where}: no answer: ${error.message}`);
      unanswered.noAnswer = true;
      throw unanswered;
    }
    const answer = await response.json();
    if (answer.value && answer.value.error)
      throw new Error(`WebDriver ${method} ${where}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }

  async createBrowserContext() {
    const context = new WebKitContext(this);
    await context.start();
    return context;
  }

  // A session of its own MiniBrowser, at the browser's ratio. On a loaded machine the driver
  // has once been seen to give no answer to a new session in a minute: then, and only then,
  // the session is asked for once more, and the output says so.
  async newSession() {
    try {
      return await this.askForSession();
    } catch (error) {
      if (!error.noAnswer) throw error;
      console.log(`WebKitWebDriver gave no answer to a new session (${error.message}); asking once more`);
      return this.askForSession();
    }
  }

  async askForSession() {
    const session = await this.call('POST', '/session', {
      capabilities: {alwaysMatch: {
        // The browser that WebDriver starts is told so, to take the driver's commands.
        'webkitgtk:browserOptions': {binary: kMiniBrowser, args: ['--automation', ...this.args]},
        // Every host but 127.0.0.1 goes to a proxy that is not there, so it is refused.
        proxy: {proxyType: 'manual', httpProxy: '127.0.0.1:9', sslProxy: '127.0.0.1:9',
                noProxy: ['127.0.0.1']},
      }},
    });
    return session.sessionId;
  }

  // The browser's own context, whose session starts with its first page.
  defaultBrowserContext() {
    if (!this.defaultContext) this.defaultContext = new WebKitContext(this);
    return this.defaultContext;
  }

  newPage() {
    return this.defaultBrowserContext().newPage();
  }

  async close() {
    for (const other of this.others.values()) await other.close();
    this.others.clear();
    for (const context of [...this.contexts]) await context.close().catch(() => {});
    this.driver.kill();
    if (this.driver.exitCode === null)
      await new Promise((resolve) => this.driver.once('exit', resolve));
  }
}

class WebKitContext {
  constructor(browser) {
    this.browser = browser;
    this.session = null;
    this.pages = [];
    this.current = null;
  }

  async start() {
    if (this.session) return;
    this.session = await this.browser.newSession();
    this.browser.contexts.add(this);
  }

  call(method, where, body) {
    return this.browser.call(method, `/session/${this.session}${where}`, body);
  }

  // The session's first window is its first page; every further page is a new window.
  async newPage() {
    await this.start();
    let handle;
    if (this.pages.length === 0) {
      handle = await this.call('GET', '/window');
    } else {
      handle = (await this.call('POST', '/window/new', {type: 'window'})).handle;
    }
    const page = new WebKitPage(this, handle);
    this.pages.push(page);
    return page;
  }

  // Makes the page's window the current one, and within it the frame that shows the page.
  async use(page) {
    if (this.current !== page.handle) {
      await this.call('POST', '/window', {handle: page.handle});
      this.current = page.handle;
      if (page.frame && page.frame.id) await this.call('POST', '/frame', {id: page.frame.id});
    }
  }

  async close() {
    this.browser.contexts.delete(this);
    if (this.browser.defaultContext === this) this.browser.defaultContext = null;
    if (this.session) await this.call('DELETE', '').catch(() => {});
    this.session = null;
  }
}

class WebKitPage {
  constructor(context, handle) {
    this.context = context;
    this.handle = handle;
    this.listeners = {request: [], console: [], pageerror: []};
    this.late = [];  // The scripts that a page gets once it has loaded.
    this.seen = new Set();  // The resources already told to the 'request' listeners.
    this.viewport = [0, 0];
    // A viewport narrower than MiniBrowser's window: {width, height, id}, the frame of that
    // size in which the page is shown (see setViewport), or null.
    this.frame = null;
    this.touchscreen = {tap: (x, y) => this.touch(x, y)};
    this.mouse = {click: (x, y) => this.pointer([{type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport'}])};
    this.keyboard = {
      press: (key) => this.keys([{type: 'keyDown', value: keyValue(key)}, {type: 'keyUp', value: keyValue(key)}]),
      down: (key) => this.keys([{type: 'keyDown', value: keyValue(key)}]),
      up: (key) => this.keys([{type: 'keyUp', value: keyValue(key)}]),
    };
  }

  async call(method, where, body) {
    await this.context.use(this);
    return this.context.call(method, where, body);
  }

  on(event, listener) {
    check(this.listeners[event], `a WebKit page tells no ${event} event`);
    this.listeners[event].push(listener);
  }

  // Runs the function in the page with the arguments, and resolves to what it returns.
  async evaluate(fn, ...args) {
    const value = await this.run(fn, args);
    await this.drain();
    return value;
  }

  run(fn, args) {
    const body = typeof fn === 'function' ? `return (${fn}).apply(null, arguments);` : `return (${fn});`;
    return this.call('POST', '/execute/sync', {script: body, args});
  }

  // Tells the listeners what the page has logged and requested since they were last told.
  async drain() {
    const news = await this.run(() => {
      const lines = window.engineConsole ? window.engineConsole.splice(0) : [];
      const requests = [location.href].concat(
          performance.getEntriesByType('resource').map((entry) => entry.name));
      return {lines, requests};
    }, []).catch(() => ({lines: [], requests: []}));
    for (const url of news.requests) {
      if (this.seen.has(url)) continue;
      this.seen.add(url);
      for (const listener of this.listeners.request) listener({url: () => url});
    }
    for (const line of news.lines) {
      if (line.type === 'pageerror') {
        for (const listener of this.listeners.pageerror) listener(new Error(line.text));
      } else {
        for (const listener of this.listeners.console)
          listener({type: () => line.type, text: () => line.text});
      }
    }
  }

  // WebDriver runs no script before the page's own: the script runs once the page has loaded.
  async evaluateOnNewDocument(fn, ...args) {
    this.late.push({fn, args});
  }

  async loaded() {
    this.seen.clear();
    await this.run(recordConsole, []);
    for (const {fn, args} of this.late) await this.run(fn, args);
    await this.drain();
  }

  async goto(url, {timeout = kWait} = {}) {
    await this.call('POST', '/timeouts', {pageLoad: timeout, script: timeout});
    if (this.frame) return this.gotoInFrame(url, timeout);
    await this.call('POST', '/url', {url});
    await this.loaded();
  }

  // Shows the page at `url` in a frame of the viewport's size, at the top left corner of a
  // page of the same origin, kFrameHost, and makes that frame the one that the page's calls
  // go to. The site's copy has that page (addFrameHost).
  async gotoInFrame(url, timeout) {
    this.frame.id = null;
    await this.call('POST', '/frame', {id: null});
    await this.call('POST', '/url', {url: new URL(kFrameHost, url).href});
    await this.run((width, height, src) => {
      document.documentElement.style.margin = '0';
      document.body.style.margin = '0';
      document.body.style.overflow = 'hidden';
      const frame = document.getElementById('engine-frame');
      frame.style.border = '0';
      frame.style.display = 'block';
      frame.style.width = width + 'px';
      frame.style.height = height + 'px';
      frame.src = src;
    }, [this.frame.width, this.frame.height, url]);
    await this.waitForFunction((src) => {
      const frame = document.getElementById('engine-frame');
      const doc = frame.contentDocument;
      return doc && doc.readyState === 'complete' && frame.contentWindow.location.href === src;
    }, {timeout}, url);
    const element = await this.call('POST', '/element', {using: 'css selector', value: '#engine-frame'});
    await this.call('POST', '/frame', {id: element});
    this.frame.id = element;
    await this.loaded();
  }

  async reload({timeout = kWait} = {}) {
    await this.call('POST', '/timeouts', {pageLoad: timeout, script: timeout});
    await this.call('POST', '/refresh', {});
    await this.loaded();
  }

  async waitForFunction(fn, {timeout = kWait} = {}, ...args) {
    const started = Date.now();
    for (;;) {
      const value = await this.run(fn, args);
      if (value) {
        await this.drain();
        return value;
      }
      if (Date.now() - started > timeout)
        throw new Error(`waited ${timeout} ms in vain for ${String(fn).slice(0, 200)}`);
      await sleep(50);
    }
  }

  // The viewport's size in CSS pixels; WebKitGTK shows pages at the ratio of its browser
  // (atRatio). MiniBrowser's window is no narrower than its toolbar: a narrower viewport is a
  // frame of that size in a page of the site's origin, in which the page is shown from the
  // next goto on.
  async setViewport({width, height, deviceScaleFactor = 1}) {
    const ratio = this.context.browser.ratio;
    check(deviceScaleFactor === ratio,
          `this WebKitGTK shows pages at device pixel ratio ${ratio}, not ${deviceScaleFactor}: see atRatio`);
    this.frame = null;
    await this.call('POST', '/frame', {id: null}).catch(() => {});
    if (width < kNarrowest) {
      await this.setWindowViewport(kNarrowest, height);
      this.frame = {width, height, id: null};
      return;
    }
    await this.setWindowViewport(width, height);
  }

  async setWindowViewport(width, height) {
    let rect = {width, height};
    // The window is resized, and its viewport follows a little later.
    for (let i = 0; i < 10; ++i) {
      const before = await this.run(() => [window.innerWidth, window.innerHeight], []);
      await this.call('POST', '/window/rect', rect);
      // On a busy machine MiniBrowser may take long to apply the size: the viewport is read
      // until it differs from what it was before the resize or has the size asked for, for as
      // long as any wait.
      let inner;
      for (let waited = 0; waited < kWait; waited += 25) {
        inner = await this.run(() => [window.innerWidth, window.innerHeight], []);
        if (inner[0] !== before[0] || inner[1] !== before[1]) break;
        if (inner[0] === width && inner[1] === height) break;
        await sleep(25);
      }
      this.viewport = inner;
      if (inner[0] === width && inner[1] === height) return;
      // MiniBrowser's window is no narrower than its toolbar.
      check(inner[0] <= width || rect.width > width,
            `the WebKit window is no narrower than ${inner[0]} CSS px, not ${width}`);
      rect = {width: rect.width + width - inner[0], height: rect.height + height - inner[1]};
    }
    throw new Error(`the WebKit window does not take a viewport of ${width} × ${height}`);
  }

  async pointer(moves) {
    await this.call('POST', '/actions', {actions: [{
      type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
      actions: [...moves, {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}],
    }]});
    await this.drain();
  }

  // A tap of one finger at (x, y) of the viewport.
  async touch(x, y) {
    await this.call('POST', '/actions', {actions: [{
      type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'},
      actions: [{type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport'},
                {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}],
    }]});
    await this.drain();
  }

  async tap(selector) {
    const r = await this.centreOf(selector);
    await this.touch(r[0], r[1]);
  }

  async focus(selector) {
    await this.run((s) => {
      const element = document.querySelector(s);
      if (!element) throw new Error(`no element ${s}`);
      element.focus();
    }, [selector]);
  }

  async centreOf(selector) {
    return this.run((s) => {
      const element = document.querySelector(s);
      if (!element) throw new Error(`no element ${s}`);
      const box = element.getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    }, [selector]);
  }

  async keys(actions) {
    await this.call('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
    await this.drain();
  }

  async element(selector) {
    const found = await this.call('POST', '/element', {using: 'css selector', value: selector});
    return Object.values(found)[0];
  }

  // Clicks the middle of the element, as puppeteer does.
  async click(selector) {
    const id = await this.element(selector);
    const r = await this.centreOf(selector);
    check(id, `no element ${selector}`);
    await this.mouse.click(r[0], r[1]);
  }

  // A PNG of the viewport, or of its part `clip` in CSS pixels. Where the page is in a frame,
  // its viewport is the frame's.
  async screenshot({clip} = {}) {
    // WebKit draws what a script changed a frame later, later still on a busy machine: the
    // screenshot is taken once two frames have been drawn since.
    await this.run(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))), []);
    const shot = Buffer.from(await this.call('GET', '/screenshot'), 'base64');
    if (!clip && !this.frame) return shot;
    if (!clip) clip = {x: 0, y: 0, width: this.frame.width, height: this.frame.height};
    const {readPng} = require('./png.js');
    const whole = readPng(shot);
    const s = whole.width / this.viewport[0];
    const x = Math.round(clip.x * s), y = Math.round(clip.y * s);
    const width = Math.round(clip.width * s), height = Math.round(clip.height * s);
    check(x >= 0 && y >= 0 && x + width <= whole.width && y + height <= whole.height,
          `the clip ${JSON.stringify(clip)} is outside the viewport`);
    const rgba = Buffer.alloc(4 * width * height);
    for (let row = 0; row < height; ++row)
      whole.rgba.copy(rgba, 4 * width * row, 4 * ((y + row) * whole.width + x), 4 * ((y + row) * whole.width + x + width));
    return writePng({width, height, rgba});
  }

  async close() {
    await this.call('DELETE', '/window').catch(() => {});
  }
}

module.exports = {
  names: kNames, cannot: kCannot, excused, cannotRun, partly, tabsThroughOwnControls, keysAsAPerson,
  keyboardOf, runTests, fromArguments, launch, atRatio, withoutJavaScript, withMedia, slowCpu,
  layOutForPrint, scriptsBeforePageFromCopy, putScriptBeforePage, recordConsoleFromStart,
  addFrameHost, writePng,
};
