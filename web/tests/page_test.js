// The page in headless Chromium: files picked in it come back as pictures
// equal to plotmere-cli's, a failure is told beside its file without a
// link, and the page asks nothing of any other origin.
// Usage: node page_test.js PAGE_DIR PLOTMERE_CLI EXAMPLES_DIR [SCREENSHOT.png]
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const { servePage, launchChromium, cliPicture } = require('./page_server.js');

const [pageDir, cli, examples] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const screenshot = process.argv[5];
if (!fs.existsSync(cli)) {
  console.log(`no plotmere-cli at ${cli}: build the dev preset first`);
  process.exit(77);
}
try {
  require.resolve('playwright-core');
} catch {
  console.log('no playwright-core: npm ci --prefix web');
  process.exit(77);
}

let server;
let browser;
let page;
const requests = [];

test.before(async () => {
  server = await servePage(pageDir);
  browser = await launchChromium();
  const context = await browser.newContext({ acceptDownloads: true });
  // Every request of the page and its worker, whoever makes it.
  context.on('request', (request) => requests.push(request.url()));
  page = await context.newPage();
  await page.goto(server.origin + '/');
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// Picks `files` (paths, or {name, mimeType, buffer}) and waits until each
// of their items is done or failed.
async function pick(files, count) {
  await page.click('#clear');
  await page.setInputFiles('#files', files);
  await page.waitForFunction((n) =>
    document.querySelectorAll('#results > li.done, #results > li.failed').length === n,
  count, { timeout: 60000 });
}

// The bytes behind the download link of the item of `name`, with the name
// the browser would save them under.
async function download(name) {
  const link = page.locator(`#results > li[data-file="${name}"] a.download`);
  const [saved] = await Promise.all([page.waitForEvent('download'), link.click()]);
  return { name: saved.suggestedFilename(), bytes: fs.readFileSync(await saved.path()) };
}

const kOptionSets = [
  { args: [], set: async () => {} },
  { args: ['--normalize'], set: async () => page.check('#normalize') },
  { args: ['--format', 'png', '--colormap', 'viridis'],
    set: async () => {
      await page.selectOption('#format', 'png');
      await page.selectOption('#colormap', 'viridis');
    } },
];

test('picked examples come back as plotmere-cli\'s pictures', async () => {
  for (const options of kOptionSets) {
    await page.reload();
    await options.set();
    const names = ['grey.csv', 'colour.csv'];
    await pick(names.map((n) => path.join(examples, n)), names.length);
    const ending = options.args.includes('png') ? '.png' : '.bmp';
    for (const name of names) {
      const what = `${name} ${options.args.join(' ')}`;
      const got = await download(name);
      assert.strictEqual(got.name, name + ending, what);
      const want = cliPicture(cli, name, fs.readFileSync(path.join(examples, name)),
                              options.args);
      assert.ok(want, what);
      assert.ok(got.bytes.equals(want), `${what}: the page's picture differs from plotmere-cli's`);
    }
  }
});

test('a picture too large is told beside its file, without a link', async () => {
  await page.reload();
  await page.check('#normalize');
  await pick([{ name: 'wide.csv', mimeType: 'text/csv', buffer: Buffer.from('5000,0,1\n') },
              { name: 'grey.csv', mimeType: 'text/csv',
                buffer: fs.readFileSync(path.join(examples, 'grey.csv')) }], 2);
  const item = page.locator('#results > li[data-file="wide.csv"]');
  assert.strictEqual(await item.getAttribute('class'), 'failed');
  assert.strictEqual(await item.locator('.failure').innerText(),
                     'wide.csv: the picture would be wider or higher than 4096 pixels');
  assert.strictEqual(await item.locator('a').count(), 0);
  assert.strictEqual(await page.locator('#results > li[data-file="grey.csv"] a.download').count(), 1);
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
});

test('the page asks nothing of any other origin', async () => {
  assert.ok(requests.length > 0);
  const others = requests.filter((url) => !url.startsWith(server.origin + '/') &&
                                          !url.startsWith('blob:' + server.origin + '/'));
  assert.deepStrictEqual(others, []);
  for (const file of ['plotmere.wasm', 'worker.js', 'engine.js']) {
    assert.ok(requests.includes(`${server.origin}/${file}`), `${file} is loaded`);
  }
});
