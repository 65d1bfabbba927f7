// The page's start in Debian's Chromium, as the page's debugger sees it: the program's start
// throws no exception on its way to the window being up, caught or not, since the first one that
// a page throws costs the browser more than a millisecond (bench/README.md, "The page
// interactive"); and a click after it runs as it did.
//
// Usage: node start_test.js SITE-FOLDER
'use strict';

const {kWait, check, launch, runChecks} = require('./browser.js');
const {serve} = require('../server.js');

// The title after a click: the bounds of the red region.
const kResult = 'Minx=67 Maxx=124 Miny=121 Maxy=178';

const siteFolder = process.argv[2];
if (!siteFolder) {
  console.error('usage: node start_test.js SITE-FOLDER');
  process.exit(2);
}

// Opens the site in a fresh context with the debugger told to stop at every exception, caught
// ones too, and gives each one it stopped at, after the window is up.
async function thrownOnTheWay(browser, origin) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    const thrown = [];
    cdp.on('Debugger.paused', (event) => {
      const frames = event.callFrames.slice(0, 3).map((f) => f.functionName || '(anonymous)');
      thrown.push(`${event.reason}: ${JSON.stringify(event.data || {}).slice(0, 120)} in ` +
                  frames.join(' < '));
      cdp.send('Debugger.resume').catch(() => {});
    });
    await cdp.send('Debugger.enable');
    await cdp.send('Debugger.setPauseOnExceptions', {state: 'all'});
    await page.goto(origin + '/', {timeout: kWait});
    await page.waitForFunction(() => document.documentElement.dataset.state === 'running',
                               {timeout: kWait});
    // Whatever follows the start in its task, and the page's next task, have run.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await page.click('#color');
    await page.waitForFunction(() => document.title !== 'Form1', {timeout: kWait});
    return {thrown, title: await page.title()};
  } finally {
    await context.close();
  }
}

const checks = [
  {
    name: 'the start throws no exception, caught or not, and the button then runs a click',
    body: async ({browser, server}) => {
      const {thrown, title} = await thrownOnTheWay(browser, server.origin);
      check(thrown.length === 0, `the start threw:\n${thrown.join('\n')}`);
      check(title === kResult, `the title after a click: ${title}`);
    },
  },
];

runChecks(checks, async () => ({browser: await launch(), server: await serve(siteFolder)}),
          async ({browser, server}) => {
            await browser.close();
            await server.close();
          });
