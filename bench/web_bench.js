// Times the page on one data file in headless Chromium: from picking the
// file to its download link, best of RUNS; checks that the picture is
// plotmere-cli's; and, under Node, how large the module's memory grew for
// the file. Prints one line of figures.
// Usage: node web_bench.js PAGE_DIR PLOTMERE_CLI DATA_FILE RUNS
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { servePage, launchChromium, cliPicture } =
  require('../web/tests/page_server.js');

async function main() {
  const [pageDir, cli, file] = process.argv.slice(2, 5).map((p) => path.resolve(p));
  const runs = Number(process.argv[5] || 3);
  const name = path.basename(file);
  const bytes = fs.readFileSync(file);
  const server = await servePage(pageDir);
  const browser = await launchChromium();
  let best = Infinity;
  let picture = null;
  try {
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    for (let run = 0; run < runs; ++run) {
      await page.goto(server.origin + '/');
      const start = Date.now();
      await page.setInputFiles('#files', file);
      await page.waitForSelector('#results > li.done, #results > li.failed',
                                 { timeout: 600000 });
      best = Math.min(best, (Date.now() - start) / 1000);
      const [saved] = await Promise.all([page.waitForEvent('download'),
                                         page.click('a.download')]);
      picture = fs.readFileSync(await saved.path());
    }
  } finally {
    await browser.close();
    await server.close();
  }
  if (!picture || !picture.equals(cliPicture(cli, name, bytes, []))) {
    throw new Error('the page\'s picture differs from plotmere-cli\'s');
  }
  // The same module under Node: its memory after the file.
  const module = await require(path.join(pageDir, 'plotmere.js'))();
  const { plotmereConvert } = require(path.join(pageDir, 'engine.js'));
  plotmereConvert(module, name, new Uint8Array(bytes), []);
  const memory = module.HEAPU8.length / (1 << 20);
  console.log(`page ${best.toFixed(2)} s  ${(bytes.length / 1e6 / best).toFixed(0)} MB/s` +
              `  module memory ${memory.toFixed(0)} MiB  (same picture as plotmere-cli)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
