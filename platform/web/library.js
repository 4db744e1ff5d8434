// The page's side of platform/web/page.h. Each run is a module instance of its own, and
// Module.session is the page's object for that run (page/session.js).
mergeInto(LibraryManager.library, {
  page_write: function (bytes, length) {
    Module['session'].write(HEAPU8.slice(bytes, bytes + length));
  },
  page_clear: function () {
    Module['session'].clear();
  },
  page_move_cursor: function (row, column) {
    Module['session'].moveCursor(row, column);
  },
  page_cursor_row: function () {
    return Module['session'].cursorRow();
  },
  page_cursor_column: function () {
    return Module['session'].cursorColumn();
  },
  page_show_cursor: function (shown) {
    Module['session'].showCursor(shown !== 0);
  },
  page_begin_line: function () {
    Module['session'].beginLine();
  },
  // A wait is entered twice: once to sleep, once more when the program is woken up. Only
  // the first may take a byte or a key; TAKE gives -1 when there is none yet.
  $pageWait: function (take, whenThere) {
    if (Asyncify.state === Asyncify.State.Normal) {
      var value = take();
      if (value >= 0) return value;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      whenThere(function () { wakeUp(take()); });
    });
  },
  page_line_byte__deps: ['$pageWait'],
  page_line_byte: function () {
    var session = Module['session'];
    return pageWait(function () { return session.takeLineByte(); },
                    function (ready) { session.whenLine(ready); });
  },
  page_key__deps: ['$pageWait'],
  page_key: function () {
    var session = Module['session'];
    return pageWait(function () { return session.takeKey(); },
                    function (ready) { session.whenKey(ready); });
  },
  page_turn: function () {
    var session = Module['session'];
    return Asyncify.handleSleep(function (wakeUp) {
      session.turn(wakeUp);
    });
  },
  page_graphics_mode: function (on) {
    Module['session'].graphicsMode(on !== 0);
  },
  page_show_screen: function (framebuffer, width, height, pictureRows, pictureHeight) {
    // The screen itself stays in the module, which draws it at the stage's size.
    Module['session'].showScreen(width, pictureHeight, HEAPU8.slice(pictureRows, pictureRows + pictureHeight * width / 8));
  },
  page_show_plan: function (bytes, length) {
    Module['session'].showPlan(HEAPU8.slice(bytes, bytes + length));
  },
  page_ended: function (status) {
    Module['session'].ended(status);
  },
});
