// The page's worker: the engine runs here, one file after the other, so
// that the page stays responsive. Messages in: {id, name, bytes, args};
// out: {id, progress: [read, total]} while reading, then {id, done: result}
// (engine.js), the picture's buffer handed over.
'use strict';
importScripts('plotmere.js', 'engine.js');

const ready = createPlotmere();

self.onmessage = async (event) => {
  const module = await ready;
  const { id, name, bytes, args } = event.data;
  let lastTold = 0;
  let result;
  try {
    result = plotmereConvert(module, name, new Uint8Array(bytes), args,
      (read, total) => {
        // Not more often than every 4 MiB.
        if (read - lastTold >= (4 << 20) || read >= total) {
          lastTold = read;
          self.postMessage({ id, progress: [read, total] });
        }
      });
  } catch (error) {
    result = { status: 0, pictureName: '', picture: null,
               messages: [name + ': ' + String(error)] };
  }
  const transfer = result.picture ? [result.picture.buffer] : [];
  self.postMessage({ id, done: result }, transfer);
};
