#!/usr/bin/env node
// Draws the page's two images and writes them beside index.htm:
//   ajax-loader.gif  a 24 × 24 animated spinner (a ring of honey-coloured dots) for the dark bar
//   favicon.ico      a bee on a honeycomb cell, 16, 32 and 64 px (PNG inside the ICO)
// Usage: node tools/make-images.js [output folder, default: the web folder]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const out = process.argv[2] || path.join(__dirname, '..');

// ---- shapes, sampled 4 × 4 per pixel for smooth edges ----------------------------------------
function render(size, shade) {
  const S = 4,
    rgba = new Float64Array(size * size * 4);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      let r = 0,
        g = 0,
        b = 0,
        a = 0;
      for (let sy = 0; sy < S; sy++)
        for (let sx = 0; sx < S; sx++) {
          const c = shade((x + (sx + 0.5) / S) / size, (y + (sy + 0.5) / S) / size);
          if (c) {
            r += c[0] * c[3];
            g += c[1] * c[3];
            b += c[2] * c[3];
            a += c[3];
          }
        }
      const i = (y * size + x) * 4,
        n = S * S;
      rgba[i] = a ? r / a : 0;
      rgba[i + 1] = a ? g / a : 0;
      rgba[i + 2] = a ? b / a : 0;
      rgba[i + 3] = a / n;
    }
  return rgba;
}

function hex(s) {
  return [parseInt(s.slice(1, 3), 16), parseInt(s.slice(3, 5), 16), parseInt(s.slice(5, 7), 16)];
}

// Regular hexagon (pointy top) around (0.5, 0.5).
function inHexagon(x, y, radius) {
  const dx = Math.abs(x - 0.5),
    dy = Math.abs(y - 0.5);
  const w = (radius * Math.sqrt(3)) / 2;
  return dx <= w && dy <= radius - dx / Math.sqrt(3);
}

function bee(x, y) {
  const honey = hex('#f2b630'),
    rim = hex('#a86b05'),
    dark = hex('#2f2618'),
    wing = [250, 250, 255];
  // wings: two ellipses above the body
  const wl = ((x - 0.4) / 0.13) ** 2 + ((y - 0.36) / 0.1) ** 2,
    wr = ((x - 0.6) / 0.13) ** 2 + ((y - 0.36) / 0.1) ** 2;
  // body: ellipse lying across the cell, with stripes
  const bx = (x - 0.5) / 0.24,
    by = (y - 0.56) / 0.15;
  const inBody = bx * bx + by * by <= 1;
  if (inBody) {
    const stripe = Math.floor((x - 0.26) / 0.08);
    if (x > 0.66) return [...dark, 1]; // head
    return stripe % 2 === 0 ? [...dark, 1] : [...hex('#ffd75e'), 1];
  }
  if (wl <= 1 || wr <= 1) return [...wing, 0.92];
  if (inHexagon(x, y, 0.49)) return inHexagon(x, y, 0.43) ? [...honey, 1] : [...rim, 1];
  return null;
}

// ---- PNG and ICO --------------------------------------------------------------------------------
const CRC = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(buf) {
  let c = -1;
  for (const b of buf) c = CRC[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}
function png(size, rgba) {
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;
    for (let x = 0; x < size * 4; x++)
      raw[y * (size * 4 + 1) + 1 + x] = Math.round(Math.min(255, Math.max(0, rgba[y * size * 4 + x] * (x % 4 === 3 ? 255 : 1))));
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;
  ihdr[9] = 6;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0))
  ]);
}
function ico(images) {
  const head = Buffer.alloc(6 + 16 * images.length);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(images.length, 4);
  let offset = head.length;
  images.forEach((im, i) => {
    const e = 6 + 16 * i;
    head[e] = im.size >= 256 ? 0 : im.size;
    head[e + 1] = im.size >= 256 ? 0 : im.size;
    head.writeUInt16LE(1, e + 4);
    head.writeUInt16LE(32, e + 6);
    head.writeUInt32LE(im.data.length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += im.data.length;
  });
  return Buffer.concat([head, ...images.map((im) => im.data)]);
}

// ---- GIF ----------------------------------------------------------------------------------------
function lzw(minCodeSize, pixels) {
  const clear = 1 << minCodeSize,
    eoi = clear + 1;
  let size = minCodeSize + 1,
    next = eoi + 1,
    table = new Map();
  const bytes = [];
  let acc = 0,
    bits = 0;
  const emit = (code) => {
    acc |= code << bits;
    bits += size;
    while (bits >= 8) {
      bytes.push(acc & 255);
      acc >>>= 8;
      bits -= 8;
    }
  };
  emit(clear);
  let prefix = pixels[0];
  for (let i = 1; i < pixels.length; i++) {
    const k = pixels[i],
      key = (prefix << 8) | k;
    const found = table.get(key);
    if (found !== undefined) {
      prefix = found;
      continue;
    }
    emit(prefix);
    if (next === 4096) {
      emit(clear);
      table = new Map();
      next = eoi + 1;
      size = minCodeSize + 1;
    } else {
      if (next >= 1 << size) size++;
      table.set(key, next++);
    }
    prefix = k;
  }
  emit(prefix);
  emit(eoi);
  if (bits > 0) bytes.push(acc & 255);
  return bytes;
}
function subBlocks(bytes) {
  const out = [];
  for (let i = 0; i < bytes.length; i += 255) {
    const part = bytes.slice(i, i + 255);
    out.push(part.length, ...part);
  }
  out.push(0);
  return out;
}
function spinnerGif(size, frames) {
  // Palette: index 0 transparent; 1..15 from the bar's brown to honey.
  const bg = hex('#2f2618'),
    fg = hex('#f2b630');
  const pal = [[0, 0, 0]];
  for (let i = 1; i < 16; i++) {
    const f = i / 15;
    pal.push(bg.map((c, j) => Math.round(c + (fg[j] - c) * f)));
  }
  const bytes = [...Buffer.from('GIF89a'), size & 255, size >> 8, size & 255, size >> 8, 0xf3, 0, 0];
  pal.forEach((c) => bytes.push(...c));
  bytes.push(0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0'), 3, 1, 0, 0, 0); // loop for ever
  const dots = 10;
  for (let f = 0; f < frames; f++) {
    const img = render(size, (x, y) => {
      for (let d = 0; d < dots; d++) {
        const ang = (d / dots) * 2 * Math.PI - Math.PI / 2;
        const cx = 0.5 + 0.36 * Math.cos(ang),
          cy = 0.5 + 0.36 * Math.sin(ang);
        if ((x - cx) ** 2 + (y - cy) ** 2 <= 0.095 ** 2) {
          const age = ((((f * dots) / frames - d) % dots) + dots) % dots; // 0 = newest
          return [255, 255, 255, 0.25 + 0.75 * (1 - age / dots)];
        }
      }
      return null;
    });
    const px = [];
    for (let i = 0; i < size * size; i++) {
      const a = img[i * 4 + 3];
      px.push(a < 0.08 ? 0 : Math.max(1, Math.min(15, Math.round(a * 15))));
    }
    bytes.push(0x21, 0xf9, 4, 0x09, 8, 0, 0, 0); // restore to background, 80 ms, transparent index 0
    bytes.push(0x2c, 0, 0, 0, 0, size & 255, size >> 8, size & 255, size >> 8, 0);
    bytes.push(4, ...subBlocks(lzw(4, px)));
  }
  bytes.push(0x3b);
  return Buffer.from(bytes);
}

fs.writeFileSync(path.join(out, 'ajax-loader.gif'), spinnerGif(24, 10));
fs.writeFileSync(path.join(out, 'favicon.ico'), ico([16, 32, 64].map((s) => ({ size: s, data: png(s, render(s, bee)) }))));
console.log('wrote ajax-loader.gif and favicon.ico to', out);
