// Save as PNG: a 1-bit greyscale PNG of packed rows, as the .png screen file is.
const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function chunk(type, data) {
  const bytes = new Uint8Array(12 + data.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) bytes[4 + i] = type.charCodeAt(i);
  bytes.set(data, 8);
  let crc = 0xffffffff;
  for (let j = 4; j < 8 + data.length; ++j) crc = crcTable[(crc ^ bytes[j]) & 0xff] ^ (crc >>> 8);
  view.setUint32(8 + data.length, (crc ^ 0xffffffff) >>> 0);
  return bytes;
}

function encodePng(width, height, rows) {
  const stride = width / 8;
  const raw = new Uint8Array(height * (stride + 1));
  for (let y = 0; y < height; ++y) {
    raw[y * (stride + 1)] = 0;  // filter: none
    raw.set(rows.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 1;  // bit depth
  header[9] = 0;  // greyscale
  const compressed = new Response(new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate')));
  return compressed.arrayBuffer().then((zlib) => {
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    return new Blob([signature, chunk('IHDR', header), chunk('IDAT', new Uint8Array(zlib)),
                     chunk('IEND', new Uint8Array(0))], { type: 'image/png' });
  });
}
