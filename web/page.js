// The page: files dropped or chosen go, one after the other, to the worker
// (worker.js), which converts each with the options set here; each comes
// back as a preview with its download link, or with plotmere-cli's words
// for what went wrong.
'use strict';

const worker = new Worker('worker.js');
const pending = new Map();  // id -> the list item of a file on its way
let nextId = 0;

const $ = (id) => document.getElementById(id);

// The options as plotmere-cli's command line.
function currentArgs() {
  const args = [];
  if ($('normalize').checked) args.push('--normalize');
  if ($('xyz').checked) args.push('--xyz');
  args.push('--format', $('format').value);
  args.push('--colormap', $('colormap').value);
  args.push('--background', $('background').value);
  return args;
}

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// A file's item: its name and a progress bar until the worker is done.
async function convert(file) {
  const id = nextId++;
  const item = element('li');
  item.dataset.file = file.name;
  const figure = element('div', 'figure');
  const body = element('div');
  body.append(element('div', 'name', file.name));
  const progress = element('progress');
  progress.max = 1;
  body.append(progress);
  item.append(figure, body);
  $('results').append(item);
  pending.set(id, { item, figure, body, progress, name: file.name });
  const bytes = await file.arrayBuffer();
  worker.postMessage({ id, name: file.name, bytes, args: currentArgs() },
                     [bytes]);
}

function showResult(entry, result) {
  entry.progress.remove();
  const { item, figure, body } = entry;
  // A file without records has a picture of one black pixel, of no use:
  // told as a failure, as its note says, without a link.
  const made = result.picture !== null && result.records !== 0;
  if (made) {
    const type = result.pictureName.endsWith('.png') ? 'image/png' : 'image/bmp';
    const url = URL.createObjectURL(new Blob([result.picture], { type }));
    const img = element('img', 'preview');
    img.src = url;
    img.alt = result.pictureName;
    figure.append(img);
    const link = element('a', 'download', 'download ' + result.pictureName);
    link.href = url;
    link.download = result.pictureName;
    body.append(link);
    item.classList.add('done');
  } else {
    item.classList.add('failed');
  }
  if (result.messages.length > 0) {
    const list = element('ul', 'messages');
    result.messages.forEach((line, i) => {
      // Without a picture the last line is what stopped the file.
      const last = i === result.messages.length - 1;
      list.append(element('li', !made && last ? 'failure' : 'note', line));
    });
    body.append(list);
  }
  $('download-all').disabled = !document.querySelector('a.download');
}

worker.onmessage = (event) => {
  const { id, progress, done } = event.data;
  const entry = pending.get(id);
  if (!entry) return;
  if (progress) {
    entry.progress.value = progress[1] > 0 ? progress[0] / progress[1] : 1;
    return;
  }
  pending.delete(id);
  showResult(entry, done);
};

function convertAll(files) {
  for (const file of files) convert(file);
}

$('files').addEventListener('change', (event) => {
  convertAll(Array.from(event.target.files));
  event.target.value = '';
});

const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  convertAll(Array.from(event.dataTransfer.files));
});

$('download-all').addEventListener('click', () => {
  for (const link of document.querySelectorAll('a.download')) link.click();
});

$('clear').addEventListener('click', () => {
  for (const link of document.querySelectorAll('a.download')) {
    URL.revokeObjectURL(link.href);
  }
  for (const item of document.querySelectorAll('#results > li')) {
    if (!Array.from(pending.values()).some((e) => e.item === item)) item.remove();
  }
  $('download-all').disabled = true;
});
