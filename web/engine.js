// One data file through the engine (convert.cc) in a module made by
// createPlotmere(): the file goes into a folder of its own in the module's
// file system, is converted there with plotmere-cli's options, and its
// picture comes back as bytes. The worker and the Node tests share it.
'use strict';

let plotmereRuns = 0;

// Converts the file `name` with the contents `bytes` (a Uint8Array) under
// the command-line options `args` (["-n", "-f", "png", ...]). `onProgress`,
// when given, hears (bytesRead, totalBytes) as the engine reads the file.
// Returns {status, pictureName, picture, worldFileName, worldFile, records,
// messages}: status 1 with the picture's bytes, 0 without a picture, 2 for
// options plotmere-cli refuses; the world file's name and bytes with
// --world-file ('' and null without); records read (-1: the file was not
// read); messages are plotmere-cli's failures and notes, one a line.
function plotmereConvert(module, name, bytes, args, onProgress) {
  const FS = module.FS;
  const folder = '/run' + (++plotmereRuns);
  FS.mkdir(folder);
  FS.writeFile(folder + '/' + name, bytes);
  if (onProgress) {
    // The engine reads through the file's stream operations: each read
    // tells how far it has come.
    const node = FS.lookupPath(folder + '/' + name).node;
    const ops = node.stream_ops;
    node.stream_ops = Object.assign({}, ops, {
      read(stream, buffer, offset, length, position) {
        const n = ops.read(stream, buffer, offset, length, position);
        onProgress(position + n, bytes.length);
        return n;
      },
    });
  }
  FS.chdir(folder);
  try {
    module.ccall('plotmere_begin', null, [], []);
    for (const arg of args.concat(['--', name])) {
      module.ccall('plotmere_argument', null, ['string'], [arg]);
    }
    const status = module.ccall('plotmere_convert', 'number', [], []);
    const messages = module.ccall('plotmere_messages', 'string', [], []);
    const pictureName = module.ccall('plotmere_picture', 'string', [], []);
    const worldFileName = module.ccall('plotmere_world_file', 'string', [], []);
    const records = module.ccall('plotmere_records', 'number', [], []);
    const picture = status === 1 ? FS.readFile(pictureName) : null;
    return {
      status,
      pictureName: status === 1 ? pictureName : '',
      picture,
      worldFileName,
      worldFile: worldFileName === '' ? null : FS.readFile(worldFileName),
      records,
      messages: messages === '' ? [] : messages.split('\n'),
    };
  } finally {
    FS.chdir('/');
    for (const entry of FS.readdir(folder)) {
      if (entry !== '.' && entry !== '..') FS.unlink(folder + '/' + entry);
    }
    FS.rmdir(folder);
  }
}

if (typeof module !== 'undefined' && module.exports) {
  module.exports = { plotmereConvert };
}
