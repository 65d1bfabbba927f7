// What the accessibility suite's checks share, in every engine: the engine (engines.js), the
// site opened in a page with the media features that a reader's system asks for, named checks,
// and the page's pixels as the screen shows them, with the contrast between two colours.
'use strict';

const {readPng} = require('./png.js');

const kWait = 10000;  // The longest wait for anything, in milliseconds.

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The engine by name, as engines.js launches it.
async function launch(engine = 'chromium') {
  return require('./engines.js').launch(engine);
}

// Opens the site in a fresh page of 640 × 640 CSS pixels, at a device pixel ratio of 1, with
// the media features given as {name: value} (prefers-color-scheme, prefers-contrast,
// forced-colors), and waits until the program runs. In Chromium the page carries its DevTools
// session as `cdp`; an engine without it (engines.js) opens the page with the features that
// its system gives, which must be those asked for.
async function open(context, origin, features = {}, engine = 'chromium') {
  const page = await context.newPage();
  await page.setViewport({width: 640, height: 640, deviceScaleFactor: 1});
  if (engine === 'chromium') {
    page.cdp = await page.createCDPSession();
    // Puppeteer's own call knows only some of the features; the protocol's knows them all.
    await page.cdp.send('Emulation.setEmulatedMedia', {
      features: Object.entries(features).map(([name, value]) => ({name, value})),
    });
  }
  await page.goto(origin + '/', {timeout: kWait});
  if (engine !== 'chromium') {
    const differing = await page.evaluate((features) => features.filter(
        ([name, value]) => !matchMedia(`(${name}: ${value})`).matches), Object.entries(features));
    check(differing.length === 0, `${engine} does not show the page with ${JSON.stringify(differing)}`);
  }
  await page.waitForFunction(() => document.documentElement.dataset.state, {timeout: kWait});
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  check(state === 'running', `the page did not start: ${
      await page.evaluate(() => document.getElementById('status').textContent)}`);
  return page;
}

// A rectangle of the page as the screen shows it, in CSS pixels (device pixels at a ratio of
// 1): {left, top, width, height, at(x, y)}, where at gives 0xRRGGBB at page coordinates.
async function shot(page, rect) {
  const image = readPng(Buffer.from(await page.screenshot({
    clip: {x: rect.left, y: rect.top, width: rect.width, height: rect.height},
    encoding: 'binary',
  })));
  check(image.width === rect.width && image.height === rect.height,
        `the screenshot is ${image.width} × ${image.height}, not ${rect.width} × ${rect.height}`);
  const at = (x, y) => {
    const i = 4 * ((y - rect.top) * rect.width + (x - rect.left));
    return (image.rgba[i] << 16) | (image.rgba[i + 1] << 8) | image.rgba[i + 2];
  };
  return {...rect, at};
}

// Where an element lies in the page: its border box and the box inside its borders, in whole
// CSS pixels.
async function boxOf(page, id) {
  const box = await page.evaluate((id) => {
    const e = document.getElementById(id);
    const r = e.getBoundingClientRect();
    return {
      outer: {left: r.left, top: r.top, width: r.width, height: r.height},
      inner: {left: r.left + e.clientLeft, top: r.top + e.clientTop, width: e.clientWidth,
              height: e.clientHeight},
    };
  }, id);
  for (const rect of [box.outer, box.inner]) {
    for (const k of ['left', 'top', 'width', 'height'])
      check(Number.isInteger(rect[k]), `${id} lies at a fraction of a pixel: ${k} ${rect[k]}`);
  }
  return box;
}

// The relative luminance of a colour 0xRRGGBB, and the contrast ratio of two colours, as the
// Web Content Accessibility Guidelines define them.
function luminance(rgb) {
  const channel = (c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel((rgb >> 8) & 255) +
         0.0722 * channel(rgb & 255);
}
function contrast(a, b) {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

// A computed colour "rgb(r, g, b)" as 0xRRGGBB; an opaque colour is expected.
function rgbOf(css) {
  const m = /^rgb\((\d+), (\d+), (\d+)\)$/.exec(css);
  check(m, `the colour ${css} is not an opaque one`);
  return (Number(m[1]) << 16) | (Number(m[2]) << 8) | Number(m[3]);
}

function hex(rgb) {
  return '#' + rgb.toString(16).padStart(6, '0');
}

// Runs the named checks one after the other with what `setUp` gives, and ends the process:
// with success if every check passed. A check that throws has failed.
async function runChecks(checks, setUp, tearDown) {
  let failures = 0;
  const given = await setUp();
  try {
    for (const {name, body} of checks) {
      try {
        await body(given);
        console.log(`ok - ${name}`);
      } catch (error) {
        ++failures;
        console.log(`not ok - ${name}\n  ${String(error && error.stack || error).replace(/\n/g, '\n  ')}`);
      }
    }
  } finally {
    await tearDown(given);
  }
  console.log(`${checks.length - failures} passed, ${failures} failed`);
  process.exit(failures === 0 && checks.length > 0 ? 0 : 1);
}

module.exports = {kWait, check, launch, open, shot, boxOf, luminance, contrast, rgbOf, hex, runChecks};
