// Writes the style rule that shows the source picture as the background of its picture box's
// canvas, so that the page shows the picture as soon as it is laid out, before its program has
// started; the program then draws the same pixels into the canvas. The picture is a PNG file
// made from the bitmap that the picture's generator writes, in the rule as a data: URL, so that
// it comes with the style sheet. It is placed at the inner area's top left at one CSS pixel a
// pixel, and drawn without smoothing (the canvas's image-rendering), so that at a whole device
// pixel ratio each of its pixels is a sharp block of device pixels. Only what that generator
// writes is read: an uncompressed bitmap of 24 bits per pixel.
//
// Usage: node make_picture.js BITMAP-FILE ELEMENT-ID STYLE-FILE
'use strict';

const fs = require('fs');
const {png} = require('./icon_file.js');

// The pixels of the bitmap, {width, height, rgba}, top row first.
function readBitmap(bytes) {
  if (bytes.toString('latin1', 0, 2) !== 'BM') throw new Error('not a bitmap file');
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const storedHeight = bytes.readInt32LE(22);
  if (bytes.readUInt32LE(14) < 40 || bytes.readUInt16LE(26) !== 1 ||
      bytes.readUInt16LE(28) !== 24 || bytes.readUInt32LE(30) !== 0 || width <= 0 ||
      storedHeight === 0)
    throw new Error('the bitmap is not an uncompressed one of 24 bits per pixel');
  // A positive height means that the rows are stored bottom-up.
  const height = Math.abs(storedHeight);
  const stride = Math.floor((width * 24 + 31) / 32) * 4;
  if (offset + stride * height > bytes.length) throw new Error('the bitmap is cut short');
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = offset + stride * (storedHeight > 0 ? height - 1 - y : y);
    for (let x = 0; x < width; ++x) {
      const from = row + 3 * x;
      const at = 4 * (y * width + x);
      rgba[at] = bytes[from + 2];
      rgba[at + 1] = bytes[from + 1];
      rgba[at + 2] = bytes[from];
      rgba[at + 3] = 255;
    }
  }
  return {width, height, rgba};
}

if (require.main === module) {
  const [bitmapPath, id, stylePath] = process.argv.slice(2);
  if (!stylePath || !/^[A-Za-z][A-Za-z0-9_-]*$/.test(id)) {
    console.error('usage: node make_picture.js BITMAP-FILE ELEMENT-ID STYLE-FILE');
    process.exit(2);
  }
  try {
    const picture = readBitmap(fs.readFileSync(bitmapPath));
    const url = 'data:image/png;base64,' + png(picture).toString('base64');
    fs.writeFileSync(stylePath,
                     `#${id} { background-image: url("${url}"); background-position: 0 0; ` +
                         `background-size: ${picture.width}px ${picture.height}px; ` +
                         `background-repeat: no-repeat; }\n`);
  } catch (error) {
    console.error(`make_picture: ${bitmapPath}: ${error.message}`);
    process.exit(1);
  }
}

module.exports = {readBitmap};
