// Runs the window suite of the web build in the page, in Debian's Chromium: a copy of the site
// with the suite's module in place of the program's is served from 127.0.0.1 and opened, and
// the suite's output on the page's console is printed here. Passes only if the suite ran to
// its end and every test passed. Every wait is bounded.
//
// Usage: node window_suite.js SITE-FOLDER SUITE.js
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (error) {
  console.error('window_suite: puppeteer-core is missing; run npm ci in forms/web/tests');
  process.exit(1);
}
const {serve} = require('../server.js');

const kWait = 100000;  // The longest the suite may take, in milliseconds.

(async () => {
  const [siteFolder, suite] = process.argv.slice(2);
  if (!siteFolder || !suite) {
    console.error('usage: node window_suite.js SITE-FOLDER SUITE.js');
    process.exit(2);
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-suite-'));
  for (const name of fs.readdirSync(siteFolder))
    fs.copyFileSync(path.join(siteFolder, name), path.join(folder, name));
  fs.copyFileSync(suite, path.join(folder, 'fine-color.js'));
  fs.copyFileSync(suite.replace(/\.js$/, '.wasm'), path.join(folder, 'fine-color.wasm'));
  // The suite needs no offline copy of itself.
  fs.rmSync(path.join(folder, 'sw.js'));

  const server = await serve(folder);
  const args = ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // See browser_test.js.
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args});
  let lines = [];
  let status = 1;
  try {
    const page = await browser.newPage();
    page.on('console', (message) => lines.push(message.text()));
    page.on('pageerror', (error) => lines.push(`page error: ${error.message}`));
    await page.setViewport({width: 800, height: 700});
    await page.goto(server.origin + '/', {timeout: kWait});
    // The suite starts once its module is compiled, and runs to its end in one go; its last
    // line, or a failure to start, ends the wait.
    const isEnd = (l) => /^\[==========\] \d+ tests? from \d+ test suites? ran/.test(l);
    const started = Date.now();
    while (!lines.some(isEnd) && Date.now() - started < kWait &&
           (await page.evaluate(() => document.documentElement.dataset.state)) !== 'failed') {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    // The page answers only once the suite has returned, and every line of it has come.
    await page.evaluate(() => true);
    const ran = lines.find(isEnd);
    const passed = lines.find((l) => /^\[  PASSED  \] \d+ tests?\./.test(l));
    const count = (l) => Number(/(\d+) tests?/.exec(l)[1]);
    status = ran && passed && count(ran) === count(passed) && count(ran) > 0 &&
            !lines.some((l) => l.startsWith('[  FAILED  ]')) ? 0 : 1;
  } finally {
    for (const line of lines) console.log(line);
    await browser.close();
    await server.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
  if (status !== 0) console.log('window_suite: the suite did not pass in the page');
  process.exit(status);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
