// Reads the program's icon file and writes PNG files, for the build of the site and for its
// tests. Only what the icon file holds is read: images of 1, 4 or 8 bits per pixel with a
// palette and a transparency mask.
'use strict';

const zlib = require('zlib');

// The images of an icon file, each {size, bitsPerPixel, rgba}, rgba being size × size × 4
// bytes, top row first.
function readIcon(bytes) {
  if (bytes.readUInt16LE(0) !== 0 || bytes.readUInt16LE(2) !== 1)
    throw new Error('not an icon file');
  const images = [];
  const count = bytes.readUInt16LE(4);
  for (let n = 0; n < count; ++n) {
    const entry = 6 + 16 * n;
    const offset = bytes.readUInt32LE(entry + 12);
    const size = bytes.readInt32LE(offset + 4);
    const bitsPerPixel = bytes.readUInt16LE(offset + 14);
    if (bytes.readUInt32LE(offset) !== 40 || bitsPerPixel > 8)
      throw new Error('icon image ' + n + ' is of a kind not read here');
    const palette = offset + 40;
    const colours = offset + 40 + 4 * (1 << bitsPerPixel);
    const colourRow = Math.floor((size * bitsPerPixel + 31) / 32) * 4;
    const mask = colours + colourRow * size;
    const maskRow = Math.floor((size + 31) / 32) * 4;
    const rgba = Buffer.alloc(size * size * 4);
    for (let y = 0; y < size; ++y) {
      const row = size - 1 - y;  // The rows are stored bottom-up.
      for (let x = 0; x < size; ++x) {
        const bit = x * bitsPerPixel;
        const byte = bytes[colours + row * colourRow + (bit >> 3)];
        const index = (byte >> (8 - bitsPerPixel - (bit & 7))) & ((1 << bitsPerPixel) - 1);
        const transparent = (bytes[mask + row * maskRow + (x >> 3)] >> (7 - (x & 7))) & 1;
        const at = 4 * (y * size + x);
        if (!transparent) {
          rgba[at] = bytes[palette + 4 * index + 2];
          rgba[at + 1] = bytes[palette + 4 * index + 1];
          rgba[at + 2] = bytes[palette + 4 * index];
          rgba[at + 3] = 255;
        }
      }
    }
    images.push({size, bitsPerPixel, rgba});
  }
  return images;
}

// The image with every pixel made a block of factor × factor pixels.
function scaled(image, factor) {
  const size = image.size * factor;
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const from = 4 * (Math.floor(y / factor) * image.size + Math.floor(x / factor));
      image.rgba.copy(rgba, 4 * (y * size + x), from, from + 4);
    }
  }
  return {size, bitsPerPixel: image.bitsPerPixel, rgba};
}

// The CRC-32 of a PNG chunk; written here, as node's zlib has it only from version 20.15 on.
const kCrcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An 8-bit RGBA PNG file of the image, {width, height, rgba} or a square {size, rgba}, with
// nothing in it that changes from one build to the next. It states no colour space, so that a
// browser takes its pixels as sRGB, as it takes those of a canvas.
function png(image) {
  const width = image.width || image.size;
  const height = image.height || image.size;
  function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // Bits per sample.
  header[9] = 6;  // Red, green, blue and alpha.
  const rows = Buffer.alloc(height * (1 + 4 * width));
  for (let y = 0; y < height; ++y) {
    // Each row starts with its filter type, 0: none.
    image.rgba.copy(rows, y * (1 + 4 * width) + 1, 4 * y * width, 4 * (y + 1) * width);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, {level: 9})),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The largest image of sixteen colours or more, which the larger icons are scaled from.
function largestColourImage(images) {
  return images.filter((i) => i.bitsPerPixel >= 4).sort((a, b) => b.size - a.size)[0];
}

module.exports = {readIcon, scaled, png, largestColourImage};
