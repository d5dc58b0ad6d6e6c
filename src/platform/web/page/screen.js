// SPDX-License-Identifier: GPL-2.0-or-later
// @ts-check
// The picture on the canvas, as the window draws it: the largest 4:3
// rectangle, black around it, the picture in it drawn by the window's own
// scaler (whole-factor copies, then a small filtered reduction), pixel for
// pixel at the device's resolution, put straight from the program's memory.
// A frame is asked for only when the picture has changed, as the window
// presents, so a still picture costs no frames.
import { forgetTextScreen, mirrorTextScreen } from './screen-text.js';
import { $, running, session } from './session.js';

const frame = $('frame');
const canvas = /** @type {HTMLCanvasElement} */ ($('screen'));
const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));

export const picture = {
  frames: 0, // pictures drawn this run
  drawn: false, // whether this run has drawn one yet
  jumping: false, // a jump's picture is awaited
  asked: false, // a frame is asked for
  /** @type {ImageData | null} */
  image: null,
};

// The canvas follows the frame's size; the picture is drawn when there is one.
export function draw() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(frame.clientWidth * ratio));
  const height = Math.max(1, Math.round(frame.clientHeight * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
  }
  const program = session.program;
  if (!picture.drawn || !program) return;
  const at = program._webLayout(width, height) >> 2;
  const [x, y, w, h] = program.HEAP32.subarray(at, at + 4);
  if (w <= 0 || h <= 0) return;
  const pixels = program._webRender(w, h);
  const image = picture.image;
  if (!image || image.data.buffer !== program.HEAPU8.buffer || image.data.byteOffset !== pixels ||
      image.width !== w || image.height !== h) {
    picture.image = new ImageData(new Uint8ClampedArray(program.HEAPU8.buffer, pixels, w * h * 4), w, h);
  }
  context.putImageData(/** @type {ImageData} */ (picture.image), x, y);
}

function present() {
  picture.asked = false;
  if (session.program && session.program._webChanged()) {
    picture.drawn = true;
    draw();
    mirrorTextScreen(session.program);
    if (++picture.frames === 1) performance.mark('zebranium-first-picture');
    if (picture.jumping && session.program._webLive()) {
      picture.jumping = false;
      performance.mark('zebranium-jumped');
    }
  }
}

// A jump was asked for: the first picture shown live after it is marked.
export function pictureAfterJump() {
  picture.jumping = true;
}

// Looked at whenever the program gives the browser a turn (the picture
// changes only while it runs).
export function pictureMayHaveChanged() {
  if (picture.asked || !running() || !session.program || !session.program._webChanged()) return;
  picture.asked = true;
  requestAnimationFrame(present);
}

// The last screen of a run, which no turn of the browser's came after.
export function presentLast() {
  if (!picture.asked && session.program && session.program._webChanged()) {
    picture.asked = true;
    requestAnimationFrame(present);
  }
}

// A fresh program has drawn nothing yet.
export function forgetPicture() {
  Object.assign(picture, { frames: 0, drawn: false, asked: false, image: null, jumping: picture.jumping });
  forgetTextScreen();
}

export function focusPicture() {
  canvas.focus();
}

// The frame changes size with the window, the lines beside the picture
// and fullscreen; only then is the picture drawn again.
new ResizeObserver(() => draw()).observe(frame);
