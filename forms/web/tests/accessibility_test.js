// The page as a reader who does not see it, or sees it in another theme, meets it, in a browser
// engine (engines.js; Debian's Chromium unless --engine names another): the roles, names and descriptions in Chromium's accessibility tree, the
// announcement of every finished run, the contrast of the result in every theme and the focus
// of the picture boxes. Every check has a name; the test fails if any check fails. A check that
// the engine cannot run is listed in engines.js with its reason, and counted. What it measured
// is printed on lines that begin with #.
//
// Usage: node accessibility_test.js [--engine=NAME] SITE-FOLDER SOURCE-PICTURE.bmp
'use strict';

const fs = require('fs');
const path = require('path');

const {serve} = require('../server.js');
const {readBitmap, afterClick} = require('./expected.js');
const engines = require('./engines.js');
const {kWait, check, launch, open: openIn, shot, boxOf, luminance, contrast, rgbOf, hex} =
    require('./browser.js');

const kResult = 'Minx=67 Maxx=124 Miny=121 Maxy=178';
// What the window description gives a screen reader, control by control in tab order.
const kWindowDescription =
    'Finds the red region of a picture; the title shows the bounds that were found';
const kControls = [
  {role: 'image', name: 'Picture',
   description: 'The picture that is searched: a blue, a green and a red disc on a light-blue background'},
  {role: 'button', name: 'Fine color',
   description: 'Finds the red region of the picture and shows its bounds in the window title'},
  {role: 'image', name: 'Result',
   description: 'The red samples of the picture as black dots, all other samples as white dots, ' +
                    'and the box around the red samples in red'},
];

const {engine, rest: commandLine} = engines.fromArguments(process.argv.slice(2));
const [siteFolder, picturePath] = commandLine;
if (!siteFolder || !picturePath) {
  console.error('usage: node accessibility_test.js [--engine=NAME] SITE-FOLDER SOURCE-PICTURE.bmp');
  process.exit(2);
}
const open = (context, origin, features) => openIn(context, origin, features, engine);
// The browser that shows the page in the theme that a test asks for: Chromium itself, through
// the DevTools protocol; in the others, the system's light theme, or a browser of the engine
// for a theme that engines.js can give (withMedia), or null, and engines.js lists the part of
// the tests in the themes that neither gives.
const kOtherThemes = '(the more-contrast and forced-colours themes)';
const themed = new Map();
async function browserFor(browser, theme) {
  if (engine === 'chromium' || theme.name === 'light') return browser;
  const key = JSON.stringify(theme.features);
  if (!themed.has(key)) themed.set(key, await engines.withMedia(browser, theme.features));
  if (themed.get(key)) return themed.get(key);
  check(engines.excused(engine, kOtherThemes), `${engine} cannot show the theme ${theme.name}, and engines.js does not list it`);
  return null;
}
// Whether the engine gives its accessibility tree: Chromium's, over the DevTools protocol.
function hasTree() {
  if (engine === 'chromium') return true;
  check(engines.excused(engine, kTreeOfLiveRegion), `${engine} has no accessibility tree, and engines.js does not list it`);
  return false;
}
const kTreeOfLiveRegion = '(the live region read from the accessibility tree)';
const kOwnButtonFace = '(the button\'s face as its computed background)';
const picture = readBitmap(fs.readFileSync(picturePath));

const checks = [];
function test(name, body) {
  checks.push({name, body});
}

async function withPage(browser, origin, features, body) {
  const context = await browser.createBrowserContext();
  try {
    return await body(await open(context, origin, features));
  } finally {
    await context.close();
  }
}

// Clicks the button and waits until the title shows the result.
async function clickAndWait(page) {
  await page.click('#color');
  await page.waitForFunction((t) => document.title === t, {timeout: kWait}, kResult);
}

// Chromium's accessibility tree, as a screen reader gets it: the nodes that are not ignored,
// in the tree's order, each with its role, name, description, properties, depth and the
// nodes that it holds.
async function accessibilityTree(page) {
  const {nodes} = await page.cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const root = nodes.find((n) => n.parentId === undefined);
  check(root, 'the accessibility tree has no root');
  const order = [];
  (function walk(raw, depth, parent) {
    let node = parent;
    if (!raw.ignored) {
      node = {
        id: raw.nodeId,
        role: raw.role && raw.role.value,
        name: (raw.name && raw.name.value) || '',
        description: (raw.description && raw.description.value) || '',
        properties: Object.fromEntries((raw.properties || []).map((p) => [p.name, p.value.value])),
        depth,
        parent,
        descendants: [],
      };
      for (let up = parent; up; up = up.parent) up.descendants.push(node);
      order.push(node);
    }
    for (const id of raw.childIds || []) {
      const child = byId.get(id);
      if (child) walk(child, node === parent ? depth : depth + 1, node);
    }
  })(root, 0, null);
  return order;
}

// What a screen reader reads, node by node, in the tree's order: the lines printed for the
// notes, not checked.
function reading(tree) {
  const read = (n) => !['generic', 'InlineTextBox', 'none'].includes(n.role) ||
                      (n.properties.live && n.properties.live !== 'off');
  const depth = (n) => {
    let d = 0;
    for (let up = n.parent; up; up = up.parent) d += read(up) ? 1 : 0;
    return d;
  };
  return tree.filter(read)
      .map((n) => '  '.repeat(depth(n)) + [n.role, JSON.stringify(n.name), n.description,
                                          n.properties.level ? `level ${n.properties.level}` : '',
                                          n.properties.live ? `live ${n.properties.live}` : '',
                                          n.properties.focused ? 'focused' : '']
                                          .filter((s) => s).join(', '));
}

test('Chromium\'s accessibility tree has the window, its title as the one heading, both pictures and the button, named and described',
     ({browser, server}) => withPage(browser, server.origin, {}, async (page) => {
  for (const title of ['Form1', kResult]) {
    if (title === kResult) await clickAndWait(page);
    const tree = await accessibilityTree(page);
    console.log(`# What a screen reader finds, with the title ${title}:`);
    for (const line of reading(tree)) console.log(`#   ${line}`);
    const dump = JSON.stringify(tree.map((n) => [n.role, n.name]));
    check(tree[0].role === 'RootWebArea' && tree[0].name === title,
          `the document is ${tree[0].role} named ${tree[0].name}`);

    // The page has one heading of the first level, which a screen reader's list of headings
    // gives first: the window's title.
    const headings = tree.filter((n) => n.role === 'heading');
    check(headings.length === 1 && headings[0].properties.level === 1 && headings[0].name === title,
          `the headings are ${JSON.stringify(headings.map((h) => [h.name, h.properties.level]))}`);

    // The window is the page's main landmark, named by its title and described.
    const windows = tree.filter((n) => n.role === 'main');
    check(windows.length === 1, `the main landmarks are ${dump}`);
    const win = windows[0];
    check(win.name === title && win.description === kWindowDescription,
          `the window is named ${JSON.stringify(win.name)} and described as ${JSON.stringify(win.description)}`);
    check(win.descendants.includes(headings[0]), 'the title heads something else than the window');

    // The controls are in the window, in tab order, each with its role, name and description;
    // the button is a push button, which has no pressed state.
    const focusable = tree.filter((n) => n.properties.focusable && n.role !== 'RootWebArea');
    check(JSON.stringify(focusable.map((n) => [n.role, n.name])) ===
              JSON.stringify(kControls.map((c) => [c.role, c.name])),
          `the focusable nodes are ${JSON.stringify(focusable.map((n) => [n.role, n.name]))}`);
    focusable.forEach((node, i) => {
      check(node.description === kControls[i].description,
            `${node.name} is described as ${JSON.stringify(node.description)}`);
      check(win.descendants.includes(node), `${node.name} is not in the window`);
      check(!('pressed' in node.properties) && !('haspopup' in node.properties),
            `${node.name} has the properties ${JSON.stringify(node.properties)}`);
    });
    // The focus starts on Picture1, where a screen reader starts to read.
    if (title === 'Form1') {
      check(focusable[0].properties.focused === true, `the focus starts on ${
          JSON.stringify(tree.filter((n) => n.properties.focused).map((n) => n.name))}`);
    }

    // The page has one live region, which a screen reader says when it is idle.
    const live = tree.filter((n) => n.properties.live && n.properties.live !== 'off');
    check(live.length === 1 && live[0].properties.live === 'polite',
          `the live regions are ${JSON.stringify(live.map((n) => n.properties))}`);
  }
}));

test('three runs give three announcements of the result, the second and third with the same title as the first',
     ({browser, server}) => withPage(browser, server.origin, {}, async (page) => {
  // Every text put into the live region, and every change of the caption bar, as they come.
  await page.evaluate(() => {
    window.announced = [];
    window.captionChanges = 0;
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) window.announced.push(n.textContent);
        if (r.type === 'characterData') window.announced.push(r.target.textContent);
      }
    }).observe(document.getElementById('announce'), {childList: true, subtree: true, characterData: true});
    new MutationObserver((records) => {
      window.captionChanges += records.length;
    }).observe(document.getElementById('caption'), {childList: true, subtree: true, characterData: true});
  });
  const seenTexts = [];
  // Two clicks, then the Space key on the button.
  const presses = [() => page.click('#color'), () => page.click('#color'),
                   () => page.focus('#color').then(() => page.keyboard.press('Space'))];
  for (let run = 1; run <= presses.length; ++run) {
    await presses[run - 1]();
    await page.waitForFunction((n) => window.announced.length >= n, {timeout: kWait}, run)
        .catch(() => {
          throw new Error(`run ${run} was not announced within ${kWait} ms`);
        });
    // In the accessibility tree the live region holds the result as a text that it did not
    // hold before: Chromium tells a screen reader of a node added to a live region.
    if (!hasTree()) continue;
    const tree = await accessibilityTree(page);
    const region = tree.find((n) => n.properties.live === 'polite');
    check(region, `run ${run}: no live region`);
    const texts = region.descendants.filter((n) => n.role === 'StaticText');
    check(texts.length === 1 && texts[0].name === kResult,
          `run ${run}: the live region reads ${JSON.stringify(texts.map((n) => n.name))}`);
    check(!seenTexts.includes(texts[0].id), `run ${run}: the live region holds the text of an earlier run`);
    seenTexts.push(texts[0].id);
  }
  const {announced, captionChanges} =
      await page.evaluate(() => ({announced: window.announced, captionChanges: window.captionChanges}));
  check(JSON.stringify(announced) === JSON.stringify([kResult, kResult, kResult]),
        `the live region was given ${JSON.stringify(announced)}`);
  // The title was set by the first run alone; the others left it as it was.
  check(captionChanges === 1, `the caption bar changed ${captionChanges} times`);
}));

// The themes that a reader's system may ask for, as media features. The light one is the
// default, which the other browser test checks to the pixel.
const kLight = {'prefers-color-scheme': 'light', 'prefers-contrast': 'no-preference',
                'forced-colors': 'none'};
const kThemes = [
  {name: 'light', features: kLight},
  {name: 'dark', features: {'prefers-color-scheme': 'dark'}, dark: true},
  {name: 'more contrast', features: {'prefers-contrast': 'more'}, textContrast: 7},
  {name: 'more contrast, dark', features: {'prefers-color-scheme': 'dark', 'prefers-contrast': 'more'},
   dark: true, textContrast: 7},
  // The system's own colours give the focus no colour of its own, so it is shown by a change
  // of shape, whose contrast is the system's.
  {name: 'forced colours', features: {'forced-colors': 'active'}, focusContrast: null},
];

// Where the face of a box that shows nothing comes from: the light theme's client area.
async function lightFace(browser, origin) {
  return withPage(browser, origin, kLight, (page) =>
    page.evaluate(() => getComputedStyle(document.getElementById('client')).backgroundColor))
      .then(rgbOf);
}

// The contrast of every black mark and of every pixel of the red box against each pixel next
// to it that is neither, as the screen shows them: {black, red}, the least of each.
function markContrast(seen, expected, width, height) {
  const least = {black: Infinity, red: Infinity};
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const kind = {0x000000: 'black', 0xff0000: 'red'}[expected[y * width + x]];
      if (!kind) continue;
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) {
          const nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          if (expected[ny * width + nx] === expected[y * width + x]) continue;
          least[kind] = Math.min(least[kind], contrast(seen(x, y), seen(nx, ny)));
        }
      }
    }
  }
  return least;
}

// The colours of an element's text and background, as computed and as the screen shows them:
// the background is the colour that most of its pixels have.
async function textColours(page, id) {
  const css = await page.evaluate((id) => {
    const style = getComputedStyle(document.getElementById(id));
    return {text: style.color, background: style.backgroundColor};
  }, id);
  const {outer} = await boxOf(page, id);
  const image = await shot(page, outer);
  const counts = new Map();
  let textShown = false;
  const background = rgbOf(css.background);
  // A translucent text colour, as WebKitGTK's default for a button's caption, is seen over
  // the background; where it is, a channel may be a step off by the rounding of the blend.
  const {rgb: text, opaque} = over(css.text, background);
  const near = (a, b) => [16, 8, 0].every((shift) => Math.abs(((a >> shift) & 255) - ((b >> shift) & 255)) <= 1);
  for (let y = outer.top; y < outer.top + outer.height; ++y) {
    for (let x = outer.left; x < outer.left + outer.width; ++x) {
      const c = image.at(x, y);
      counts.set(c, (counts.get(c) || 0) + 1);
      if (opaque ? c === text : near(c, text)) textShown = true;
    }
  }
  const shown = [...counts].sort((a, b) => b[1] - a[1])[0][0];
  if (!opaque && shown !== background) {
    // Where the engine draws a face of its own, the translucent text is seen over that.
    const seen = over(css.text, shown).rgb;
    return {text: seen, background, shown, textShown: [...counts.keys()].some((c) => near(c, seen))};
  }
  return {text, background, shown, textShown};
}

// A computed colour as it is seen over the opaque colour `under`: {rgb, opaque}.
function over(css, under) {
  const m = /^rgba\((\d+), (\d+), (\d+), ([\d.]+)\)$/.exec(css);
  if (!m) return {rgb: rgbOf(css), opaque: true};
  const alpha = Number(m[4]);
  const channel = (i, shift) => Math.round(alpha * Number(m[i]) + (1 - alpha) * ((under >> shift) & 255));
  return {rgb: (channel(1, 16) << 16) | (channel(2, 8) << 8) | channel(3, 0), opaque: false};
}

test('in every theme the marks and the box keep at least 3:1 against what is around them, and the title and the button follow the theme',
     async ({browser, server}) => {
  const face = await lightFace(browser, server.origin);
  const expected = afterClick(picture, 320, 237, face);
  check(expected.caption === kResult, `the expected title is ${expected.caption}`);
  const light = {};
  for (const theme of kThemes) {
    const shown = await browserFor(browser, theme);
    if (!shown) continue;
    await withPage(shown, server.origin, theme.features, async (page) => {
      await clickAndWait(page);
      // Both inner areas show in every theme what they show in the light one.
      for (const [id, pixels, width, height] of [['Picture1', picture.pixels, 320, 240],
                                                 ['Picture2', expected.pixels, 320, 237]]) {
        const {inner} = await boxOf(page, id);
        check(inner.width === width && inner.height === height, `${theme.name}: ${id} is ${inner.width} × ${inner.height}`);
        const image = await shot(page, inner);
        let differing = 0;
        for (let y = 0; y < height; ++y) {
          for (let x = 0; x < width; ++x) {
            if (image.at(inner.left + x, inner.top + y) !== pixels[y * width + x]) ++differing;
          }
        }
        check(differing === 0, `${theme.name}: ${differing} pixels of ${id} differ from the light theme's`);
        if (id === 'Picture2') {
          const least = markContrast((x, y) => image.at(inner.left + x, inner.top + y),
                                     expected.pixels, width, height);
          console.log(`# ${theme.name}: the black marks have at least ${least.black.toFixed(2)}:1, ` +
                      `the red box ${least.red.toFixed(2)}:1`);
          check(least.black >= 3 && least.red >= 3,
                `${theme.name}: the marks have ${least.black}:1 and the box ${least.red}:1`);
        }
      }

      // The title and the button's caption are read in the theme's colours, with the contrast
      // that it asks for, and differ from the light theme's.
      for (const id of ['caption', 'color']) {
        const colours = await textColours(page, id);
        // An engine that draws the button with its system's own face, which engines.js
        // lists, is measured against the face that it shows.
        if (id === 'color' && colours.shown !== colours.background &&
            engines.excused(engine, kOwnButtonFace)) {
          console.log(`# ${theme.name}: ${id} shows the face ${hex(colours.shown)}, not its ${hex(colours.background)}`);
          colours.background = colours.shown;
        }
        const ratio = contrast(colours.text, colours.background);
        console.log(`# ${theme.name}: ${id} is ${hex(colours.text)} on ${hex(colours.background)}, ${ratio.toFixed(2)}:1`);
        check(colours.shown === colours.background && colours.textShown,
              `${theme.name}: ${id} shows ${hex(colours.shown)}, not its ${hex(colours.text)} on ${hex(colours.background)}`);
        check(ratio >= (theme.textContrast || 4.5), `${theme.name}: ${id} has ${ratio}:1`);
        if (theme === kThemes[0]) {
          light[id] = colours;
        } else {
          check(colours.text !== light[id].text || colours.background !== light[id].background,
                `${theme.name}: ${id} has the light theme's colours`);
        }
        if (theme.dark) {
          check(luminance(colours.text) > luminance(colours.background),
                `${theme.name}: ${id} is dark on light`);
        }
      }
      if (theme.dark) {
        const client = rgbOf(await page.evaluate(() =>
          getComputedStyle(document.getElementById('client')).backgroundColor));
        check(luminance(client) < 0.05, `${theme.name}: the window is ${hex(client)}`);
      }
    });
  }
});

// Serves a copy of the site, changed by `change(folder)`, for the body; then takes it away.
function withCopyOfSite(change, body) {
  return require('./page_tools.js').withCopyOfSite(siteFolder, change, body);
}

// The whole window as the screen shows it, at start and after a click.
async function windowShots(browser, origin, features) {
  return withPage(browser, origin, features, async (page) => {
    const {outer} = await boxOf(page, 'window');
    const atStart = await shot(page, outer);
    await clickAndWait(page);
    return [atStart, await shot(page, outer)];
  });
}

test('the rules of the other themes change no pixel of the window in the light theme',
     async ({browser, server}) => {
  const themed = await windowShots(browser, server.origin, kLight);
  const plain = await withCopyOfSite((folder) => {
    const sheet = path.join(folder, 'style.css');
    const text = fs.readFileSync(sheet, 'utf8');
    const without = text.replace(/\/\* The themes\.[\s\S]*?(?=\/\* The start-up window\. \*\/)/, '');
    check(without !== text && !without.includes('@media (prefers-'), 'the style sheet has no rules of themes to take out');
    fs.writeFileSync(sheet, without);
  }, (copy) => windowShots(browser, copy.origin, {}));
  ['at start', 'after a click'].forEach((when, i) => {
    const [a, b] = [themed[i], plain[i]];
    check(a.width === b.width && a.height === b.height && a.left === b.left && a.top === b.top,
          `${when}: the window lies elsewhere without the themes' rules`);
    let differing = 0;
    for (let y = a.top; y < a.top + a.height; ++y) {
      for (let x = a.left; x < a.left + a.width; ++x) {
        if (a.at(x, y) !== b.at(x, y)) ++differing;
      }
    }
    check(differing === 0, `${when}: ${differing} pixels of the window differ`);
  });
});

// The two rings of a box's frame, one pixel each: the outer, then the inner.
// Which ring of the frame a pixel of it is in, and its neighbour across the ring's edge: outside
// the frame for the outer ring, in the inner area for the inner one.
function ringOf(frame, x, y) {
  const edges = [[x - frame.left, -1, 0], [y - frame.top, 0, -1],
                 [frame.left + frame.width - 1 - x, 1, 0], [frame.top + frame.height - 1 - y, 0, 1]];
  const [d, dx, dy] = edges.sort((a, b) => a[0] - b[0])[0];
  if (d === 0) return {ring: 'outer', neighbour: [x + dx, y + dy]};
  // The inner area's pixel nearest to it, which for a corner is the area's corner.
  const clamp = (v, low, high) => Math.min(Math.max(v, low), high);
  if (d === 1) {
    return {ring: 'inner', neighbour: [clamp(x, frame.left + 2, frame.left + frame.width - 3),
                                       clamp(y, frame.top + 2, frame.top + frame.height - 3)]};
  }
  return null;
}

// Waits until the page has drawn a change of its focus: an engine may draw it in the next frames,
// and take a screenshot before them.
function drawn(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

test('in every theme a focused picture box shows its focus in its frame and nowhere else',
     async ({browser, server}) => {
  for (const theme of kThemes) {
    const shown = await browserFor(browser, theme);
    if (!shown) continue;
    await withPage(shown, server.origin, theme.features, async (page) => {
      const {outer: area} = await boxOf(page, 'window');
      await page.evaluate(() => document.activeElement.blur());
      check(await page.evaluate(() => document.activeElement === document.body),
            `${theme.name}: the focus could not be taken away`);
      await drawn(page);
      const unfocused = await shot(page, area);
      for (const id of ['Picture1', 'Picture2']) {
        await page.focus('#' + id);
        await drawn(page);
        const focused = await shot(page, area);
        const {outer: frame} = await boxOf(page, id + '-frame');
        const {inner} = await boxOf(page, id);
        check(inner.left - frame.left === 2 && frame.left + frame.width - inner.left - inner.width === 2,
              `${theme.name}: the frame of ${id} is not two pixels wide`);
        // For each ring: its pixels, how many the focus changed, the least contrast between a
        // pixel with and without the focus, and the least between a focused pixel and its
        // neighbour across the ring's edge.
        const rings = {outer: {pixels: 0, changed: 0, least: Infinity, across: Infinity},
                       inner: {pixels: 0, changed: 0, least: Infinity, across: Infinity}};
        let elsewhere = null;
        for (let y = area.top; y < area.top + area.height; ++y) {
          for (let x = area.left; x < area.left + area.width; ++x) {
            const inFrame = x >= frame.left && y >= frame.top && x < frame.left + frame.width &&
                            y < frame.top + frame.height;
            const place = inFrame ? ringOf(frame, x, y) : null;
            const [before, after] = [unfocused.at(x, y), focused.at(x, y)];
            if (place) {
              const ring = rings[place.ring];
              ++ring.pixels;
              if (before !== after) ++ring.changed;
              ring.least = Math.min(ring.least, contrast(before, after));
              ring.across = Math.min(ring.across, contrast(after, focused.at(...place.neighbour)));
            } else if (before !== after && elsewhere === null) {
              elsewhere = `(${x}, ${y}) from ${hex(before)} to ${hex(after)}`;
            }
          }
        }
        check(elsewhere === null, `${theme.name}: the focus of ${id} changed a pixel outside its frame: ${elsewhere}`);
        const whole = ['outer', 'inner'].filter((r) => rings[r].changed === rings[r].pixels);
        const told = (r) => `${rings[r].changed} of ${rings[r].pixels} pixels of the ${r} ring ` +
            `(at least ${rings[r].least.toFixed(2)}:1 to what it was, ${rings[r].across.toFixed(2)}:1 across)`;
        console.log(`# ${theme.name}: the focus of ${id} changes ${told('outer')} and ${told('inner')}`);
        if (theme.focusContrast === null) {
          // A dotted ring: every other pixel or so.
          check(whole.length > 0 || rings.outer.changed * 3 >= rings.outer.pixels,
                `${theme.name}: the focus of ${id} changes too little of its frame`);
        } else {
          check(whole.some((r) => rings[r].least >= 3 && rings[r].across >= 3),
                `${theme.name}: no ring of ${id}'s frame changes wholly with 3:1: ${JSON.stringify(rings)}`);
        }
        await page.evaluate(() => document.activeElement.blur());
      }
    });
  }
});

(async () => {
  const server = await serve(siteFolder);
  const browser = await launch(engine);
  let passed = false;
  try {
    passed = await engines.runTests('accessibility', engine, checks, {browser, server});
  } finally {
    for (const other of themed.values()) if (other) await other.close();
    await browser.close();
    await server.close();
  }
  process.exit(passed ? 0 : 1);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
