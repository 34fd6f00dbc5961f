// The page's engine under Node: data files converted through engine.js and
// the WebAssembly module give the same picture bytes and the same words as
// plotmere-cli for the same file and options.
// Usage: node --no-experimental-fetch convert_test.js PAGE_DIR PLOTMERE_CLI EXAMPLES_DIR
'use strict';
const assert = require('node:assert');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

const [pageDir, cli, examples] = process.argv.slice(2).map((p) => path.resolve(p));
if (!fs.existsSync(cli)) {
  console.log(`no plotmere-cli at ${cli}: build the dev preset first`);
  process.exit(77);
}
const createPlotmere = require(path.join(pageDir, 'plotmere.js'));
const { plotmereConvert } = require(path.join(pageDir, 'engine.js'));
const modulePromise = createPlotmere();

// plotmere-cli on `bytes` saved as `name` in a fresh folder: its picture
// (null when none) and its lines on standard error without its name.
function runCli(name, bytes, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plotmere-web-'));
  try {
    fs.writeFileSync(path.join(dir, name), bytes);
    const r = spawnSync(cli, ['-y', ...args, '--', name], { cwd: dir, encoding: 'utf8',
                                                            env: { ...process.env, LC_ALL: 'C' } });
    const messages = r.stderr.split('\n').filter((l) => l !== '')
      .map((l) => l.replace(/^plotmere-cli: /, ''));
    const made = fs.readdirSync(dir).filter((f) => f !== name);
    const pictures = made.filter((f) => /\.(bmp|png)$/.test(f));
    const worlds = made.filter((f) => /\.(bpw|pgw)$/.test(f));
    const picture = pictures.length === 1 ? fs.readFileSync(path.join(dir, pictures[0])) : null;
    const worldFile = worlds.length === 1 ? fs.readFileSync(path.join(dir, worlds[0])) : null;
    return { picture, pictureName: pictures[0] || '', worldFile, worldFileName: worlds[0] || '',
             messages };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function both(name, bytes, args) {
  const module = await modulePromise;
  const page = plotmereConvert(module, name, new Uint8Array(bytes), args);
  return { page, cli: runCli(name, bytes, args) };
}

const optionSets = [
  [],
  ['--normalize'],
  ['--format', 'png'],
  ['--format', 'png', '--normalize', '--colormap', 'viridis', '--background', 'transparent'],
  ['--background', 'white', '--colormap', 'turbo'],
  ['--range', '10:200', '-v'],
  ['--range', 'data', '--scale', '3', '--format', 'png', '--verbose'],
];

test('the examples give plotmere-cli\'s pictures under each option set', async () => {
  for (const example of ['grey.csv', 'colour.csv']) {
    const bytes = fs.readFileSync(path.join(examples, example));
    for (const args of optionSets) {
      const { page, cli: ref } = await both(example, bytes, args);
      const what = `${example} ${args.join(' ')}`;
      assert.strictEqual(page.status, 1, what);
      assert.ok(ref.picture, what);
      assert.strictEqual(page.pictureName, ref.pictureName, what);
      assert.ok(Buffer.from(page.picture).equals(ref.picture), `${what}: picture bytes differ`);
      assert.deepStrictEqual(page.messages, ref.messages, what);
    }
  }
});

test('failures and notes in plotmere-cli\'s words, no picture on a failure', async () => {
  const cases = [
    { name: 'wide.csv', text: '5000,0,1\n', args: [], picture: false },
    { name: 'offgrid.xyz', text: '0 0 1\n1 0 2\n2 0 3\n2.5 0 4\n', args: ['--xyz'], picture: false },
    { name: 'dropped.csv', text: 'x,y,value\n0,0,1\n1,1,oops\n', args: [], picture: true },
    { name: 'empty.csv', text: 'x;y;z\n', args: [], picture: true },
    { name: '-dash.csv', text: '0,0,1\n', args: [], picture: true, quiet: true },
  ];
  for (const c of cases) {
    const { page, cli: ref } = await both(c.name, Buffer.from(c.text), c.args);
    assert.strictEqual(page.status, c.picture ? 1 : 0, c.name);
    assert.strictEqual(ref.picture !== null, c.picture, c.name);
    assert.strictEqual(page.messages.length > 0, !c.quiet, `${c.name}: told or not`);
    assert.deepStrictEqual(page.messages, ref.messages, c.name);
    if (c.picture) assert.ok(Buffer.from(page.picture).equals(ref.picture), c.name);
  }
});

test('options plotmere-cli refuses are refused with its words', async () => {
  const module = await modulePromise;
  const refusals = [
    [['--colormap', 'sepia'], /sepia/],
    [['--columns', '2,3,4'], /^--columns needs --xyz/],
    [['--range', '5:5'], /HI must be above LO/],
    [['-n', '--range', 'data'], /exclude each other/],
    [['--scale', '65'], /from 1 to 64/],
  ];
  for (const [args, words] of refusals) {
    const page = plotmereConvert(module, 'grey.csv', new Uint8Array([48, 44, 48, 44, 49]), args);
    assert.strictEqual(page.status, 2, args.join(' '));
    assert.strictEqual(page.messages.length, 1, args.join(' '));
    assert.match(page.messages[0], words);
  }
});

test('chosen columns, value ranges and world files as plotmere-cli has them', async () => {
  const points = 'id x y z extra\nP1 440720 3751290 107 0\nP2 440780 3751290 123 0\n' +
                 'P3 440720 3751230 115 0\nP4 440780 3751230 132 0\n';
  const cases = [
    { args: ['--xyz', '--columns', '2,3,4', '--range', 'data', '-v', '--world-file'], picture: true },
    { args: ['--xyz', '--columns', 'x,y,z', '--scale', '2', '-f', 'png', '--world-file'],
      picture: true },
    { args: ['--xyz', '--columns', 'x,y,z9'], picture: false },
  ];
  for (const c of cases) {
    const what = c.args.join(' ');
    const { page, cli: ref } = await both('points.txt', Buffer.from(points), c.args);
    assert.strictEqual(page.status, c.picture ? 1 : 0, what);
    assert.deepStrictEqual(page.messages, ref.messages, what);
    assert.strictEqual(page.pictureName, ref.pictureName, what);
    assert.strictEqual(page.worldFileName, ref.worldFileName, what);
    if (!c.picture) continue;
    assert.ok(Buffer.from(page.picture).equals(ref.picture), `${what}: picture bytes differ`);
    assert.ok(ref.worldFile && Buffer.from(page.worldFile).equals(ref.worldFile),
              `${what}: world files differ`);
  }
});

test('the reading is told as it goes, and memory follows the file', async () => {
  const module = await modulePromise;
  // 2^20 records, 10 MB: arrays for 16.7 M records would take 512 MiB.
  let text = '';
  for (let y = 0; y < 1024; ++y) {
    const row = [];
    for (let x = 0; x < 1024; ++x) row.push(`${x},${y},${(x + y) % 256}`);
    text += row.join('\n') + '\n';
  }
  const bytes = Buffer.from(text);
  const told = [];
  const page = plotmereConvert(module, 'big.csv', new Uint8Array(bytes), [],
                               (read, total) => told.push([read, total]));
  assert.strictEqual(page.status, 1);
  assert.ok(told.length >= 5, `progress told ${told.length} times`);
  assert.deepStrictEqual(told[told.length - 1], [bytes.length, bytes.length]);
  const heap = module.HEAPU8.length;
  assert.ok(heap < 256 * 1024 * 1024, `the module's memory grew to ${heap} bytes`);
  assert.ok(Buffer.from(page.picture).equals(runCli('big.csv', bytes, []).picture));
});
