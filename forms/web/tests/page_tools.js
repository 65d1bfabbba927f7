// What the screens suite's checks share, in every engine (engines.js launches the engines):
// served copies of the site, the named checks and their run, and the screen's pixels.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve} = require('../server.js');
const {readPng} = require('./png.js');

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Serves a copy of the site folder, changed by `change(folder)`, for the body; then takes it
// away. The body is given the server and the copy's folder.
async function withCopyOfSite(siteFolder, change, body) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-copy-'));
  try {
    for (const name of fs.readdirSync(siteFolder))
      fs.copyFileSync(path.join(siteFolder, name), path.join(folder, name));
    if (change) change(folder);
    const copy = await serve(folder);
    try {
      return await body(copy, folder);
    } finally {
      await copy.close();
    }
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// The viewport as the screen shows it, in device pixels: {width, height, rgba}.
async function screenPixels(page) {
  return readPng(Buffer.from(await page.screenshot({encoding: 'binary'})));
}

// The colour at (x, y) of a {width, rgba} image, as 0xRRGGBB.
function colourAt(image, x, y) {
  const at = 4 * (y * image.width + x);
  return (image.rgba[at] << 16) | (image.rgba[at + 1] << 8) | image.rgba[at + 2];
}

function hex(rgb) {
  return '#' + rgb.toString(16).padStart(6, '0');
}

// Runs the named checks one after the other, each given `context`, says how each went, and
// ends the process: with 0 only if there were checks and all of them passed.
async function runChecks(checks, context) {
  let failures = 0;
  for (const {name, body} of checks) {
    try {
      await body(context);
      console.log(`ok - ${name}`);
    } catch (error) {
      ++failures;
      console.log(`not ok - ${name}\n  ${String(error && error.stack || error).replace(/\n/g, '\n  ')}`);
    }
  }
  console.log(`${checks.length - failures} passed, ${failures} failed`);
  return failures === 0 && checks.length > 0 ? 0 : 1;
}

module.exports = {check, serve, withCopyOfSite, screenPixels, colourAt, hex, runChecks};
