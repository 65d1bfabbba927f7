// Writes the site's icons: the program's icon scaled by whole factors, so that every pixel of
// its largest coloured image becomes a sharp square.
// Usage: node make_icons.js ICON-FILE OUT-PREFIX SIZE... writes OUT-PREFIX-SIZE.png.
'use strict';

const fs = require('fs');
const icon = require('./icon_file.js');

const [iconPath, prefix, ...sizes] = process.argv.slice(2);
const source = icon.largestColourImage(icon.readIcon(fs.readFileSync(iconPath)));
for (const size of sizes.map(Number)) {
  if (!Number.isInteger(size) || size % source.size !== 0) {
    console.error(`make_icons: ${size} is not a whole multiple of ${source.size}`);
    process.exit(1);
  }
  fs.writeFileSync(`${prefix}-${size}.png`, icon.png(icon.scaled(source, size / source.size)));
}
