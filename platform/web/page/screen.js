// The stage: the canvas holds exactly the device pixels it takes on the screen (the fit in
// index.html chooses them: a whole multiple of 640 x 480, or where not even that fits, as many
// as fit), and the module fills them (web_picture_row: the rows of the .png, as the window
// enlarges or reduces them), so that the browser only copies pixels. Its paper, around the
// picture and in fullscreen, is the run's: white in INVERT.
const reducedWords = (width, height) => 'The picture is shown at ' + width + ' × ' + height +
  ' pixels, smaller than its 640 × 480, so some of its rows and columns are left out; Save as PNG has all of them.';

function paperColour(run) { return run && run.invert ? '#fff' : '#000'; }

// The picture the run showed last, at the canvas's size; black (or the paper) before the first.
function drawScreen(run) {
  const context = canvas.getContext('2d');
  stage.style.background = paperColour(run && run.graphics ? run : null);
  if (!run || !run.module || run.pictures === 0) {
    context.fillStyle = stage.style.background;
    context.fillRect(0, 0, canvas.width, canvas.height);
    return;
  }
  const { width, height } = canvas;
  const image = context.createImageData(width, height);
  for (let y = 0; y < height; ++y) {
    const at = run.module._web_picture_row(y, width, height);
    image.data.set(run.module.HEAPU8.subarray(at, at + width * 4), y * width * 4);
  }
  context.putImageData(image, 0, 0);
}

// What the fit chose: a whole multiple, or fewer pixels than the picture has, said in words.
function sayShownSize() {
  const note = document.getElementById('shown-size');
  const reduced = canvas.width < 640;
  const words = reduced ? reducedWords(canvas.width, canvas.height) : '';
  if (note.textContent !== words) note.textContent = words;
}

document.addEventListener('wendril-fit', () => {
  drawScreen(session);
  sayShownSize();
});
sayShownSize();
