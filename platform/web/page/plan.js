// The plan on screen: the SVG the program wrote, inline, beside the picture where there is room
// or in its place where there is not; on it a person traces the route from cell to cell with a
// pointer, a finger or the keys, only through the open sides that the module's maze has
// (web_maze). The trail is blue, the solution red; a step back undoes; the exit is announced
// with the moves made against the shortest route, on the plan and (once, for a screen reader)
// in the status line. Keys reach the plan only while it has the focus.
const planButton = document.getElementById('plan');
const planView = document.getElementById('plan-view');
const planFigure = document.getElementById('plan-figure');
const planSaid = document.getElementById('plan-said');
const SVG_NS = 'http://www.w3.org/2000/svg';
const HALF_ROOT_3 = Math.sqrt(3) / 2;
// The six sides of a flat-topped hexagon in the module's order (half steps of the grid: up and
// left, down and left, up, down, up and right, down and right) and the keys that cross them.
const SIDE_STEPS = [[-1, -2], [1, -2], [-2, 0], [2, 0], [-1, 2], [1, 2]];
const SIDE_NAMES = ['up and left', 'down and left', 'up', 'down', 'up and right', 'down and right'];
const SIDE_KEYS = { q: 0, a: 1, w: 2, s: 3, e: 4, d: 5, 7: 0, 1: 1, 8: 2, 2: 3, 9: 4, 3: 5, ArrowUp: 2, ArrowDown: 3 };

// The maze of the run (cells with their open sides), the trail, and whether the plan is shown.
const trace = { shown: false, maze: null, trail: [], moves: 0, svg: null, line: null };

// The maze as web_maze gives it, read while the program offers its plan.
function readMaze(module) {
  const at = module._web_maze() / 2;
  const values = module.HEAP16;
  const count = values[at];
  const cells = [];
  const where = new Map();
  for (let i = 0; i < count; ++i) {
    const [row, column, open] = values.subarray(at + 4 + 3 * i, at + 7 + 3 * i);
    cells.push({ row, column, open });
    where.set(row + ',' + column, i);
  }
  return { cells, where, entrance: values[at + 1], exit: values[at + 2], routeCells: values[at + 3] };
}

// The cell beyond SIDE of cell I, or -1 where the side is a wall or leads out of the maze.
function across(maze, i, side) {
  const cell = maze.cells[i];
  if (!(cell.open >> side & 1)) return -1;
  const [dr, dc] = SIDE_STEPS[side];
  const next = maze.where.get((cell.row + 2 * dr) + ',' + (cell.column + 2 * dc));
  return next === undefined ? -1 : next;
}

function planStart(run) {
  trace.maze = null;
  trace.trail = [];
  trace.moves = 0;
  planFigure.textContent = '';
  trace.svg = null;
  planSaid.textContent = '';
  showPlanView(run);
}

// A new plan of the run (the maze, then with its solution): drawn in the view, the trail kept.
function planOffered(run, bytes) {
  if (run.module && !trace.maze) {
    trace.maze = readMaze(run.module);
    trace.trail = [trace.maze.entrance];
  }
  const parsed = new DOMParser().parseFromString(decoder.decode(bytes), 'image/svg+xml').documentElement;
  if (parsed.localName !== 'svg') return;
  const svg = document.importNode(parsed, true);
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', run.plans.length > 1 ? 'The plan with its solution' : 'The plan');
  trace.line = document.createElementNS(SVG_NS, 'polyline');
  trace.line.setAttribute('class', 'trail');
  svg.append(trace.line);
  planFigure.textContent = '';
  planFigure.append(svg);
  trace.svg = svg;
  drawTrail();
  showPlanView(run);
}

function drawTrail() {
  if (!trace.line || !trace.maze) return;
  const points = trace.trail.map((i) => {
    const cell = trace.maze.cells[i];
    return (cell.column * HALF_ROOT_3).toFixed(3) + ' ' + cell.row;
  });
  // The trail begins at the entrance, above its first cell.
  const first = trace.maze.cells[trace.maze.entrance];
  points.unshift((first.column * HALF_ROOT_3).toFixed(3) + ' ' + (first.row - 2));
  trace.line.setAttribute('points', points.join(' '));
}

// One move across SIDE from the trail's end: back onto the cell before undoes the last step.
function step(side) {
  if (!trace.maze) return;
  const at = trace.trail[trace.trail.length - 1];
  const next = across(trace.maze, at, side);
  if (next < 0) {
    planSaid.textContent = 'A wall: no way ' + SIDE_NAMES[side] + '.';
    tell(planSaid.textContent);
    return;
  }
  moveTo(next);
}

function moveTo(next) {
  const trail = trace.trail;
  if (trail.length > 1 && trail[trail.length - 2] === next) trail.pop();
  else trail.push(next);
  trace.moves += 1;
  planSaid.textContent = '';
  drawTrail();
  if (next === trace.maze.exit) {
    const shortest = trace.maze.routeCells - 1;
    const sentence = 'You reached the exit in ' + trace.moves + (trace.moves === 1 ? ' move' : ' moves') +
      '; the shortest route takes ' + shortest + '.';
    planSaid.textContent = sentence;
    tell(sentence);
  }
}

// A step back: the last move undone.
function stepBack() {
  if (trace.trail.length < 2) return;
  moveTo(trace.trail[trace.trail.length - 2]);
}

planView.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  if (key === 'Backspace') stepBack();
  else if (key in SIDE_KEYS) step(SIDE_KEYS[key]);
  else return;
  event.preventDefault();
});

// A pointer or a finger drawn over the cells: each neighbouring cell it enters is a move.
function cellAt(event) {
  if (!trace.svg || !trace.maze) return -1;
  const matrix = trace.svg.getScreenCTM();
  if (!matrix) return -1;
  const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
  let best = -1, nearest = Infinity;
  trace.maze.cells.forEach((cell, i) => {
    const d = Math.hypot(point.x - cell.column * HALF_ROOT_3, point.y - cell.row);
    if (d < nearest) { nearest = d; best = i; }
  });
  // Within a cell: no farther from its centre than its corners (2 / sqrt 3 of the grid's unit, doubled).
  return nearest <= 2.4 ? best : -1;
}

function pointerOver(event) {
  const cell = cellAt(event);
  const at = trace.trail[trace.trail.length - 1];
  if (cell < 0 || cell === at) return;
  for (let side = 0; side < 6; ++side) {
    if (across(trace.maze, at, side) === cell) { moveTo(cell); return; }
  }
}

planFigure.addEventListener('pointerdown', (event) => {
  if (!trace.maze) return;
  planFigure.setPointerCapture(event.pointerId);
  planView.focus({ preventScroll: true });
  pointerOver(event);
});
planFigure.addEventListener('pointermove', (event) => {
  if (planFigure.hasPointerCapture(event.pointerId)) pointerOver(event);
});

planButton.addEventListener('click', () => {
  trace.shown = !trace.shown;
  showPlanView(session);
  if (trace.shown) planView.focus({ preventScroll: true });
  else focusHome();
});

// The view beside the stage where the plan has room there at the stage's height (at least three
// quarters of its width at that height), else over the stage in its place.
function showPlanView(run) {
  const shown = trace.shown && Boolean(run && run.plans.length > 0) && trace.svg !== null;
  planButton.setAttribute('aria-pressed', String(trace.shown));
  planView.hidden = !shown;
  document.body.classList.toggle('plan-in-place', false);
  if (!shown) return;
  const box = stage.getBoundingClientRect();
  const view = trace.svg.viewBox.baseVal;
  const aspect = view && view.height > 0 ? view.width / view.height : 4 / 3;
  const room = document.documentElement.clientWidth - 12 - (box.right + 12);
  const beside = room >= 0.75 * box.height * aspect;
  const left = beside ? box.right + 12 : box.left;
  planView.style.left = (left + window.scrollX) + 'px';
  planView.style.top = (box.top + window.scrollY) + 'px';
  planView.style.width = (beside ? Math.min(room, box.height * aspect) : box.width) + 'px';
  planView.style.height = box.height + 'px';
  document.body.classList.toggle('plan-in-place', !beside);
}

document.addEventListener('wendril-fit', () => showPlanView(session));
