// The controls and the words around the picture: the buttons, the status line, the stage's
// label, the focus, and the keys of the run wherever the focus is.
if (touch.addEventListener) touch.addEventListener('change', () => updateControls());

function updateControls() {
  const run = session;
  const picture = run && run.state === 'picture' && !run.keyPending;
  buttons.solution.disabled = !picture || run.pictures > 1;
  buttons.end.disabled = !picture;
  buttons.save.disabled = !(run && run.pictureRows);
  const plan = run && run.pictureRows && run.plans.length > 0;
  buttons.savePlan.disabled = !plan;
  buttons.print.disabled = !plan;
  planButton.disabled = !(run && run.plans.length > 0);
  const linked = Boolean(run && run.line !== null && run.state !== 'prompt' && run.state !== 'starting');
  buttons.copyLink.disabled = !linked;
  buttons.share.disabled = !linked;
  const taps = touch.matches;
  const solution = run && run.pictures > 1;
  const words = {
    starting: 'Starting…',
    prompt: 'Type a seed and press Enter.',
    phases: 'Carving the maze and raising the relief…',
    picture: solution ? (taps ? 'The solution: tap End to end.' : 'The solution: press any key to end.')
                      : (taps ? 'Tap Solution for the solution, End to end.' : 'Press S for the solution, any other key to end.'),
    ended: 'The run has ended. "New maze" starts again.',
  };
  let said = run ? words[run.state] : '';
  if (run && run.cut && run.state !== 'prompt') said += ' The seed was cut after ' + LINE_KEPT + ' bytes, where the program stops reading.';
  if (notice) said = notice;
  if (statusLine.textContent !== said) statusLine.textContent = said;

  const seed = run && run.seed !== null && run.state !== 'prompt' && run.state !== 'starting' ? shortSeed(run) : null;
  document.title = seed === null ? 'WENDRIL' : 'WENDRIL — ' + (run.seed === '' ? seed : seed.slice(1, -1));
  let label;
  if (seed === null) label = 'The maze: no seed yet';
  else if (run.state === 'phases' && run.pictures === 0) label = 'The maze of seed ' + seed + ', being carved';
  else {
    label = 'The maze of seed ' + seed + (solution ? ' and its solution' : '');
    if (run.state === 'ended') label += '; the run has ended';
    else if (run.state === 'picture') label += ': ' + (solution ? (taps ? 'tap End to end' : 'press any key to end')
                                                                : (taps ? 'tap Solution for the solution, End to end'
                                                                        : 'press S for the solution, any other key to end'));
  }
  stage.setAttribute('aria-label', label);

  // A control that has just turned itself off had the focus: it goes where the keys work.
  const active = document.activeElement;
  if (!active || active === document.body || active.disabled) focusHome();
}

function tell(sentence) {
  notice = sentence;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { notice = ''; updateControls(); }, 4000);
  updateControls();
}

// Where the focus belongs in each state: the seed box, the picture, or New maze.
function focusHome() {
  const run = session;
  if (run && run.state === 'prompt' && panel.input && panel.input.isConnected) panel.input.focus();
  else if (run && run.state === 'ended') buttons.fresh.focus();
  else if (document.body.classList.contains('plan-in-place') && !planView.hidden) planView.focus({ preventScroll: true });
  else stage.focus({ preventScroll: true });
}

// The seed as a label or a title says it: quoted, its control characters shown, not too long.
function shortSeed(run) {
  const shown = Array.from(echoed(run.seed));
  const most = 40;
  return '"' + (shown.length > most ? shown.slice(0, most).join('') + '…' : shown.join('') + (run.cut ? '…' : '')) + '"';
}

// The maze in words, as its plan tells them: the plan's description says first how the plan
// is drawn, then the maze itself (its cells, its ends, the solution), which is what the
// picture shows too.
function describeMaze(run, svg) {
  const desc = /<desc>([^<]*)<\/desc>/.exec(svg);
  const words = desc ? desc[1].slice(desc[1].indexOf('. ') + 2) : '';
  return 'The maze of seed ' + shortSeed(run) + ', seen in relief from the front' + (words ? ': ' + words : '.');
}

// The keys a person reaches for to fill the screen; no key of the run.
function isFullscreenToggle(event) {
  if (event.ctrlKey || event.metaKey || event.shiftKey) return false;
  return (event.key === 'F11' && !event.altKey) || (event.key === 'Enter' && event.altKey);
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  // Around the picture, its paper, as the run knows it.
  stage.style.background = paperColour(session);
  if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
}

document.addEventListener('keydown', (event) => {
  if (!session || event.defaultPrevented || event.isComposing) return;
  const target = event.target;
  // The seed box keeps its keys, and a button or INVERT the keys that press it (Enter and
  // Space, Space); every other key is the run's wherever the focus is, as on a terminal.
  if (target === panel.input && panel.input) return;
  // And the plan its own, while it has the focus.
  if (target && planView.contains(target)) return;
  const pressing = event.key === ' ' || (event.key === 'Enter' && target && target.tagName === 'BUTTON');
  if (target && target !== document.body && target !== stage && pressing && !event.altKey) return;
  if (isFullscreenToggle(event)) {
    if (!session.graphics) return;
    event.preventDefault();
    toggleFullscreen();
    return;
  }
  if (event.ctrlKey || event.metaKey || NOT_KEYS.indexOf(event.key) >= 0 || /^F\d+$/.test(event.key)) return;
  const single = Array.from(event.key).length === 1;
  let code = single && !event.altKey ? event.key.codePointAt(0) : KEY_OTHER;
  if (event.key === 'Enter') code = PAGE_KEY_ENTER;
  if (event.key === 'Backspace') code = PAGE_KEY_BACKSPACE;
  if (session.state !== 'phases' && session.state !== 'picture') return;
  event.preventDefault();
  session.pushKey(code);
  updateControls();
});

// A control pressed with the mouse or a finger hands the focus back to where the keys work,
// so that S and any other key go on answering the run; from the keyboard it stays.
document.querySelector('.controls').addEventListener('click', (event) => {
  // Plan gives the focus to the plan itself.
  if (event.target.closest('button, .toggle') && !event.target.closest('#plan')) setTimeout(() => { if (event.detail > 0) focusHome(); }, 0);
});

buttons.solution.addEventListener('click', () => {
  if (session) session.pushKey(PAGE_KEY_SOLUTION);
  updateControls();
});
// End is any key other than S: the one that a key without a character of its own gives.
buttons.end.addEventListener('click', () => {
  if (session) session.pushKey(KEY_OTHER);
  updateControls();
});
buttons.fresh.addEventListener('click', () => {
  setAddress(null, invertBox.checked);
  startRun(null, invertBox.checked);
});
// INVERT is a word on the command line: a new run, with the seed already given if there is one.
invertBox.addEventListener('change', () => {
  const given = session && session.state !== 'prompt' && session.state !== 'starting' && session.line !== null;
  const seed = given ? session.line : null;
  if (seed === null && panel.input) pendingSeedText = panel.input.value;
  const cut = given && session.cut;
  setAddress(seed, invertBox.checked);
  startRun(seed, invertBox.checked, cut);
});
window.addEventListener('hashchange', () => {
  const address = readAddress();
  startRun(address.seed, address.invert, address.cut);
});
