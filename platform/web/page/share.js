// What leaves the page: the link copied or shared, the picture and the plan saved, and the
// sheet that Print lays out.

// The address that opens this maze drawn, on the clipboard; said in the status line.
buttons.copyLink.addEventListener('click', () => {
  const link = location.href;
  const done = () => { tell('The link to this maze is on the clipboard: paste it to share the maze.'); };
  const failed = () => { tell('The link could not be copied here: copy it from the address bar.'); };
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(link).then(done, () => { if (copyByHand(link)) done(); else failed(); });
  } else if (copyByHand(link)) {
    done();
  } else {
    failed();
  }
});

// Where the clipboard's interface is missing (a page not served securely): a selection copied.
function copyByHand(text) {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.className = 'visually-hidden';
  document.body.append(area);
  area.select();
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } catch (_) {
    copied = false;
  }
  area.remove();
  return copied;
}

buttons.share.addEventListener('click', () => {
  if (typeof navigator.share !== 'function' || !session || session.line === null) return;
  navigator.share({ title: document.title, text: 'A maze of WENDRIL, seed ' + shortSeed(session) + '.', url: location.href })
    .catch(() => {});
});

buttons.save.addEventListener('click', () => {
  if (!session || !session.pictureRows) return;
  const run = session;
  encodePng(run.pictureWidth, run.pictureHeight, run.pictureRows).then((blob) => {
    download(blob, fileName(run, '.png'));
  });
});

// The plan of the picture shown: the bytes the program drew, as WENDRIL_PLAN saves them.
buttons.savePlan.addEventListener('click', () => {
  if (!session || session.plans.length === 0) return;
  const plan = session.plans[session.plans.length - 1];
  download(new Blob([plan], { type: 'image/svg+xml' }), fileName(session, '.svg'));
});

buttons.print.addEventListener('click', () => { window.print(); });

// The plan is drawn dark on light whatever INVERT says, so its name does not carry it.
function fileName(run, ending) {
  const seed = (run.seed || '').replace(/[^A-Za-z0-9_-]/g, '_').slice(0, 40);
  return 'wendril' + (seed ? '-' + seed : '') + (run.invert && ending === '.png' ? '-invert' : '') +
         (run.pictures > 1 ? '-solution' : '') + ending;
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => { URL.revokeObjectURL(link.href); }, 10000);
}

// The plans laid out for printing; without one, the page prints as it is.
function showPrintSheet(run) {
  printImages.forEach((image, i) => {
    const bytes = run && run.plans[i];
    image.hidden = !bytes;
    if (bytes) image.src = 'data:image/svg+xml;base64,' + base64(bytes);
    else image.removeAttribute('src');
  });
  document.body.classList.toggle('printable', Boolean(run && run.plans.length > 0));
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
