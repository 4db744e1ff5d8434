// The panel: a small terminal with rows of cells, a cursor, and the seed box. Each row is a
// block of its own, the line ends between them kept as text (the panel's text is what the
// program wrote), so that a narrow screen can flow the program's sentences in lines of its own.
const panel = {
  rows: [[]], row: 0, column: 0, cursorShown: true, input: null,
  // Only the rows that changed are drawn again: the spinner changes one cell of one row.
  shown: [],
  sightWaiting: false,
  clear() {
    this.rows = [[]];
    this.row = 0;
    this.column = 0;
    this.shown = [];
    panelElement.textContent = '';
    this.render();
  },
  put(text) {
    for (const ch of text) {
      if (ch === '\n') { this.row += 1; this.column = 0; }
      else if (ch === '\r') { this.column = 0; }
      else {
        while (this.rows.length <= this.row) this.rows.push([]);
        const cells = this.rows[this.row];
        while (cells.length < this.column) cells.push(' ');
        cells[this.column] = ch;
        this.column += 1;
      }
    }
    while (this.rows.length <= this.row) this.rows.push([]);
    this.render();
  },
  moveTo(row, column) {
    this.row = row; this.column = column;
    while (this.rows.length <= this.row) this.rows.push([]);
    this.render();
  },
  render() {
    for (let r = 0; r < this.rows.length; ++r) {
      const cells = this.rows[r];
      const cursorHere = r === this.row && (this.input || this.cursorShown);
      const text = cells.join('');
      const kind = rowKind(text, r > 0 ? this.rows[r - 1].join('') : '', r + 1 < this.rows.length ? this.rows[r + 1].join('') : '');
      const look = text + (cursorHere ? '\u0000' + this.column + (this.input ? 'i' : 'c') : '') + '\u0000' + kind;
      let row = this.shown[r];
      if (!row) {
        if (r > 0) {
          const lineEnd = document.createElement('span');
          lineEnd.className = 'nl';
          lineEnd.textContent = '\n';
          panelElement.append(lineEnd);
        }
        row = { element: document.createElement('span'), look: null };
        panelElement.append(row.element);
        this.shown[r] = row;
      }
      if (row.look === look) continue;
      row.look = look;
      const element = row.element;
      element.className = 'row' + kind;
      element.textContent = '';
      if (!cursorHere) {
        element.append(text);
        continue;
      }
      let before = cells.slice(0, this.column).join('');
      while (before.length < this.column) before += ' ';
      element.append(before);
      if (this.input) {
        element.append(this.input, cells.slice(this.column).join(''));
      } else {
        const cursor = document.createElement('span');
        cursor.className = 'cursor';
        cursor.textContent = cells[this.column] || ' ';
        element.append(cursor, cells.slice(this.column + 1).join(''));
      }
    }
    // The cursor's row in sight once a frame, before it is drawn: asked after every write, the
    // panel's height would lay the page out again each time (a tenth of a shared link's load).
    if (this.sightWaiting) return;
    this.sightWaiting = true;
    requestAnimationFrame(() => { panel.sightWaiting = false; panel.keepCursorInSight(); });
  },
  // The cursor's row in sight, whole, in a panel that scrolls (the panel's padding below it).
  keepCursorInSight() {
    const cursorRow = this.shown[this.row];
    if (cursorRow && panelElement.scrollHeight > panelElement.clientHeight) {
      const padding = parseFloat(getComputedStyle(panelElement).paddingTop) || 0;
      const top = cursorRow.element.offsetTop - padding;
      const bottom = cursorRow.element.offsetTop + cursorRow.element.offsetHeight + padding;
      if (bottom > panelElement.scrollTop + panelElement.clientHeight) panelElement.scrollTop = bottom - panelElement.clientHeight;
      else if (top < panelElement.scrollTop) panelElement.scrollTop = top;
    }
  },
};

// How a row flows where the panel is too narrow for 80 columns: a title centred by its spaces
// stays centred, and a row that goes on the program's sentence from a full row before it
// joins that row.
function rowKind(text, before, after) {
  let kind = '';
  if (/^ {10,}\S/.test(text)) kind += ' centred';
  const goesOn = (first, next) => first.trim().length >= 60 && /^\S/.test(next);
  if (goesOn(text, after)) kind += ' joins';
  if (goesOn(before, text)) kind += ' joined';
  return kind;
}

// Text as the panel shows it: a control character as its picture (U+2400 on), which a
// terminal's echo would act on instead.
function echoed(text) {
  return text.replace(/[\u0000-\u001f\u007f\u0080-\u009f]/g, (c) => {
    const code = c.charCodeAt(0);
    return code < 0x20 ? String.fromCharCode(0x2400 + code) : code === 0x7f ? '\u2421' : '\ufffd';
  });
}
