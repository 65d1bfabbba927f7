// What the page must show, worked out here from the generated source picture and the rules of
// the detection, not from the program: the picture in Picture1, and after a click the dots and
// the box in Picture2 and the title.
'use strict';

// The pixels of a 24-bit bottom-up bitmap file as 0xRRGGBB numbers, top row first.
function readBitmap(bytes) {
  if (bytes.toString('latin1', 0, 2) !== 'BM') throw new Error('not a bitmap file');
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18), height = bytes.readInt32LE(22);
  if (bytes.readUInt16LE(28) !== 24 || height <= 0) throw new Error('not a 24-bit bottom-up bitmap');
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const at = row + 3 * x;
      pixels[y * width + x] = (bytes[at + 2] << 16) | (bytes[at + 1] << 8) | bytes[at];
    }
  }
  return {width, height, pixels};
}

// A sample is red when red is above 200 and green and blue are below 50.
function isRed(rgb) {
  return (rgb >> 16) > 200 && ((rgb >> 8) & 255) < 50 && (rgb & 255) < 50;
}

// The result of a click over the picture, for an output box of outWidth × outHeight on a
// background of colour `face`: {pixels, caption}.
function afterClick(picture, outWidth, outHeight, face) {
  const out = new Uint32Array(outWidth * outHeight).fill(face);
  const put = (x, y, rgb) => {
    if (x >= 0 && y >= 0 && x < outWidth && y < outHeight) out[y * outWidth + x] = rgb;
  };
  let minx = picture.width, miny = picture.height, maxx = 0, maxy = 0;
  // Every third pixel from (1, 1), up to the last row and column below the size less one.
  for (let y = 1; y <= picture.height - 1; y += 3) {
    for (let x = 1; x <= picture.width - 1; x += 3) {
      const red = isRed(picture.pixels[y * picture.width + x]);
      if (red) {
        minx = Math.min(minx, x);
        maxx = Math.max(maxx, x);
        miny = Math.min(miny, y);
        maxy = Math.max(maxy, y);
      }
      put(x, y, red ? 0x000000 : 0xffffff);
    }
  }
  // The box's four edges in red, end points included.
  for (let x = Math.min(minx, maxx); x <= Math.max(minx, maxx); ++x) {
    put(x, miny, 0xff0000);
    put(x, maxy, 0xff0000);
  }
  for (let y = Math.min(miny, maxy); y <= Math.max(miny, maxy); ++y) {
    put(minx, y, 0xff0000);
    put(maxx, y, 0xff0000);
  }
  return {pixels: out, caption: `Minx=${minx} Maxx=${maxx} Miny=${miny} Maxy=${maxy}`};
}

module.exports = {readBitmap, afterClick};
