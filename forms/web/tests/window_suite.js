// Runs the window suite of the web build in the page, in a browser engine (engines.js; Debian's
// Chromium unless FINE_COLOR_ENGINE names another): a copy of the site with the suite's module
// in place of the program's is served from 127.0.0.1 and opened, and the suite's output on the
// page's console is printed here. Passes only if the suite ran to its end and every test
// passed. Every wait is bounded.
//
// Usage: node window_suite.js [--engine=NAME] SITE-FOLDER SUITE.js
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const engines = require('./engines.js');
const {serve} = require('../server.js');

const kWait = 100000;  // The longest the suite may take, in milliseconds.

(async () => {
  const {engine, rest} = engines.fromArguments(process.argv.slice(2));
  const [siteFolder, suite] = rest;
  if (!siteFolder || !suite) {
    console.error('usage: node window_suite.js [--engine=NAME] SITE-FOLDER SUITE.js');
    process.exit(2);
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fine-color-suite-'));
  for (const name of fs.readdirSync(siteFolder))
    fs.copyFileSync(path.join(siteFolder, name), path.join(folder, name));
  fs.copyFileSync(suite, path.join(folder, 'fine-color.js'));
  fs.copyFileSync(suite.replace(/\.js$/, '.wasm'), path.join(folder, 'fine-color.wasm'));
  // The suite needs no offline copy of itself.
  fs.rmSync(path.join(folder, 'sw.js'));
  engines.recordConsoleFromStart(engine, folder);

  const server = await serve(folder);
  const browser = await engines.launch(engine);
  let lines = [];
  let status = 1;
  let tests = 0;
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
    tests = passed ? count(passed) : 0;
    status = ran && passed && count(ran) === count(passed) && count(ran) > 0 &&
            !lines.some((l) => l.startsWith('[  FAILED  ]')) ? 0 : 1;
  } finally {
    for (const line of lines) console.log(line);
    await browser.close();
    await server.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
  console.log(`window suite in ${engine}: ${status === 0 ? `${tests} passed, 0 failed` : 'did not pass'}`);
  process.exit(status);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
