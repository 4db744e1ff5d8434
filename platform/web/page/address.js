// The address: #seed=TEXT&invert, TEXT the line's bytes percent-encoded; a "+" is a plus sign, as
// typed. The names in any case, as the command line takes INVERT; invert=0 and invert=false are
// off. The seed is the address's first line, and no more of it than the program reads.
function readAddress() {
  const address = { seed: null, cut: false, invert: false };
  location.hash.replace(/^#/, '').split('&').forEach((part) => {
    const equals = part.indexOf('=');
    const name = (equals < 0 ? part : part.slice(0, equals)).toLowerCase();
    const value = equals < 0 ? '' : part.slice(equals + 1);
    if (name === 'seed') {
      const line = percentDecoded(value);
      address.seed = line.bytes;
      address.cut = line.cut;
    }
    if (name === 'invert') address.invert = !/^(0|false|no|off)$/i.test(value);
  });
  return address;
}

// The bytes of TEXT's first line with its %XX escapes undone (a "%" that starts none is
// itself), at most LINE_KEPT of them.
function percentDecoded(text) {
  const bytes = new Uint8Array(LINE_KEPT);
  let length = 0;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    let piece;
    if (c === 37 && /^[0-9A-Fa-f]{2}$/.test(text.substr(i + 1, 2))) {
      piece = [parseInt(text.substr(i + 1, 2), 16)];
      i += 2;
    } else if (c < 0x80) {
      piece = [c];
    } else {
      const character = String.fromCodePoint(text.codePointAt(i));
      i += character.length - 1;
      piece = encoder.encode(character);
    }
    for (let k = 0; k < piece.length; ++k) {
      if (piece[k] === 10) return { bytes: bytes.slice(0, length), cut: false };
      if (length === LINE_KEPT) return { bytes, cut: true };
      bytes[length++] = piece[k];
    }
  }
  return { bytes: bytes.slice(0, length), cut: false };
}

// Bytes as encodeURIComponent writes text, for any bytes at all.
function percentEncoded(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length; ++i) {
    const c = String.fromCharCode(bytes[i]);
    out += /[A-Za-z0-9\-_.!~*'()]/.test(c) ? c : '%' + (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16).toUpperCase();
  }
  return out;
}

function setAddress(line, invert) {
  const parts = [];
  if (line !== null) parts.push('seed=' + percentEncoded(line));
  if (invert) parts.push('invert');
  const hash = parts.length > 0 ? '#' + parts.join('&') : '';
  try {
    history.replaceState(null, '', location.pathname + location.search + hash);
  } catch (_) {
    // An address the browser will not take (a page opened from a file in some browsers): the
    // maze is drawn all the same.
  }
}
