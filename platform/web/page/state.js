// The page's elements and the state every part of the page shares, first of all: each part
// after this one may use them.
const panelElement = document.getElementById('panel');
const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const buttons = {
  solution: document.getElementById('solution'),
  end: document.getElementById('end'),
  save: document.getElementById('save'),
  savePlan: document.getElementById('save-plan'),
  print: document.getElementById('print'),
  copyLink: document.getElementById('copy-link'),
  share: document.getElementById('share'),
  fresh: document.getElementById('new'),
};
const invertBox = document.getElementById('invert');
// What Print lays out: for each picture, its plan and the picture itself.
const printPlans = [document.getElementById('print-plan'), document.getElementById('print-solution')];
const printPictures = [document.getElementById('print-picture'), document.getElementById('print-solution-picture')];
const printTitles = [document.getElementById('print-maze-title'), document.getElementById('print-answer-title')];
const printAnswer = document.getElementById('print-answer');
const statusLine = document.getElementById('status');
const mazeText = document.getElementById('maze-text');
const touch = window.matchMedia('(pointer: coarse)');
// Where the page is published, if the build was told (WENDRIL_PAGE_ADDRESS): the single file
// opened from the disk shares a maze by that address, as its own is a file's.
const publishedPage = document.documentElement.dataset.published || '';
// Inline in the single-file page, the script has no address of its own: the page's.
const wasmUrl = new URL('wendril.wasm', document.currentScript.src || location.href).href;

// Keys that a terminal would not send, or that the browser and its user need.
const NOT_KEYS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
                  'ScrollLock', 'Tab', 'Dead', 'Process', 'Unidentified', 'Compose'];

// The seed line as the program reads it keeps 255 bytes, and that is all the page holds of it
// (in the address, the panel, the run): a longer line is cut there, and the page says so.
const LINE_KEPT = 255;
// What the seed box takes, as a terminal's line editor does.
const MOST_TYPED = 4096;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The module compiled once; the run of the moment (a Session), or null before the first.
let compiled = null;
let session = null;
// For tests and benchmarks: figures of this page's runs.
const record = { loadMs: null, runs: [] };
// What was typed in the seed box when INVERT started the run again, for the new box.
let pendingSeedText = '';
// A sentence of the status line for a while (the link copied), then the state's own again.
let notice = '';
let noticeTimer = null;
