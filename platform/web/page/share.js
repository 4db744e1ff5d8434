// What leaves the page: the link copied or shared, the picture and the plan saved, and the
// sheet that Print lays out.

// The address that opens this maze drawn, on the clipboard; said in the status line. A page
// opened from the disk has a file's address, which nobody else can open: the published page's
// address instead where the build knows it, else the button offers the seed.
let offeringSeed = false;
buttons.copyLink.addEventListener('click', () => {
  if (!session || session.line === null) return;
  const fromDisk = location.protocol === 'file:';
  if (offeringSeed) {
    copyText(session.seed, 'The seed is on the clipboard: type or paste it at the prompt of WENDRIL to draw this maze.',
             'The seed could not be copied here.');
    return;
  }
  if (fromDisk && !publishedPage) {
    offeringSeed = true;
    buttons.copyLink.textContent = 'Copy seed';
    tell('This page is a file on this computer, and a file\'s address cannot be shared. Press Copy seed to copy the seed instead.');
    return;
  }
  const link = fromDisk ? publishedPage.replace(/#.*$/, '') + location.hash : location.href;
  copyText(link, 'The link to this maze is on the clipboard: paste it to share the maze.',
           'The link could not be copied here: copy it from the address bar.');
});

// A new run: Copy link is itself again.
function linkOfferReset() {
  offeringSeed = false;
  buttons.copyLink.textContent = 'Copy link';
}

function copyText(text, doneWords, failedWords) {
  const done = () => { tell(doneWords); };
  const failed = () => { tell(failedWords); };
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).then(done, () => { if (copyByHand(text)) done(); else failed(); });
  } else if (copyByHand(text)) {
    done();
  } else {
    failed();
  }
}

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

// The maze laid out for printing: its picture and plan first, and after "S" the answer, the
// solution's plan and picture, on the last page. Without a plan, the page prints its text.
function showPrintSheet(run) {
  printPlans.forEach((image, i) => {
    const bytes = run && run.plans[i];
    image.hidden = !bytes;
    if (bytes) image.src = 'data:image/svg+xml;base64,' + base64(bytes);
    else image.removeAttribute('src');
  });
  printAnswer.hidden = !(run && run.plans[1]);
  if (run && run.seed !== null) {
    printTitles[0].textContent = 'WENDRIL: the maze of seed ' + shortSeed(run);
    printTitles[1].textContent = 'The answer: the solution of seed ' + shortSeed(run);
  }
  document.body.classList.toggle('printable', Boolean(run && run.plans.length > 0));
}

// Picture I of the run (0 the maze, 1 its solution) to print, as Save as PNG saves it.
function printPicture(run, i) {
  const image = printPictures[i];
  if (!run) {
    printPictures.forEach((picture) => { picture.hidden = true; picture.removeAttribute('src'); });
    return;
  }
  encodePng(run.pictureWidth, run.pictureHeight, run.pictureRows).then((blob) => {
    if (run.dead) return;
    const reader = new FileReader();
    reader.onload = () => { image.src = reader.result; image.hidden = false; };
    reader.readAsDataURL(blob);
  });
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
