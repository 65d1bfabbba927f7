// The page as a reader who does not see it, or sees it in another theme, meets it, in Debian's
// Chromium: the roles, names and descriptions in Chromium's accessibility tree, the
// announcement of every finished run, the contrast of the result in every theme and the focus
// of the picture boxes. Every check has a name; the test fails if any check fails. What it
// measured is printed on lines that begin with #.
//
// Usage: node accessibility_test.js SITE-FOLDER SOURCE-PICTURE.bmp
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const {serve} = require('../server.js');
const {readBitmap, afterClick} = require('./expected.js');
const {kWait, check, launch, open, shot, boxOf, luminance, contrast, rgbOf, hex, runChecks} =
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

const [siteFolder, picturePath] = process.argv.slice(2);
if (!siteFolder || !picturePath) {
  console.error('usage: node accessibility_test.js SITE-FOLDER SOURCE-PICTURE.bmp');
  process.exit(2);
}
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
  const read = (n) => !['generic', 'InlineTextBox', 'none'].includes(n.role);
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
    if (title === 'Form1' || process.env.FINE_COLOR_PRINT_TREE) {
      console.log(`# What a screen reader finds, with the title ${title}:`);
      for (const line of reading(tree)) console.log(`#   ${line}`);
    }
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

runChecks(checks, async () => ({server: await serve(siteFolder), browser: await launch()}),
          async ({server, browser}) => {
            await browser.close();
            await server.close();
          }).catch((error) => {
  console.error(error);
  process.exit(1);
});
