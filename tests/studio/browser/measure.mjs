// Measures studio.html in the machine's headless Chromium (not a test: bench/README.md gives the
// figures): opening and drawing a layout, a frame of the 3D view while it orbits, an edit of
// every prop and its undo, and the page's size.
//
// node measure.mjs --page studio.html --modules node_modules --save layout-100.bin [--frames 300]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const options = { frames: "300" };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
const { chromium } = createRequire(path.resolve(options.modules, "x.js"))("playwright-core");
const chromiumPath = process.env.CHROMIUM ||
  spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
const root = process.getuid && process.getuid() === 0;
const browser = await chromium.launch({ executablePath: chromiumPath, chromiumSandbox: !root,
  args: ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-sync"] });
const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
await page.goto(pathToFileURL(path.resolve(options.page)).href);
await page.waitForSelector("body[data-ready=yes]");

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const p95 = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length * 0.95)];
const bytes = [...fs.readFileSync(options.save)];
// Opening: the file's bytes handed to the page as a drop, until the view is drawn.
const opening = await page.evaluate(async (bytes) => {
  const started = performance.now();
  const transfer = new DataTransfer();
  transfer.items.add(new File([new Uint8Array(bytes)], "layout-100.bin"));
  document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  while (window.studio.state().props.length !== 100) await new Promise((r) => setTimeout(r, 0));
  const opened = performance.now() - started;
  window.studio.paint();
  return { opened, drawn: performance.now() - started };
}, bytes);
const frames = await page.evaluate((count) => {
  const times = [];
  for (let i = 0; i < count; i++) { window.studio.orbit(3, i % 2 ? 1 : -1); times.push(window.studio.paint()); }
  return times;
}, Number(options.frames));
const steady = frames.slice(20);
const edits = [];
for (let i = 0; i < 20; i++) {
  edits.push(await page.evaluate(() => {
    window.studio.choose(window.studio.state().props.map((p, i) => i));
    const form = document.getElementById("turn");
    form.elements.degrees.value = "7";
    let started = performance.now();
    form.requestSubmit();
    const edit = performance.now() - started;
    started = performance.now();
    document.getElementById("undo").click();
    return { edit, undo: performance.now() - started };
  }));
}
console.log(JSON.stringify({
  page: fs.statSync(options.page).size,
  openMs: +opening.opened.toFixed(1), openAndDrawMs: +opening.drawn.toFixed(1),
  frameMedianMs: +median(steady).toFixed(2), frameP95Ms: +p95(steady).toFixed(2), frames: steady.length,
  editMedianMs: +median(edits.map((e) => e.edit)).toFixed(2), undoMedianMs: +median(edits.map((e) => e.undo)).toFixed(2),
}));
await browser.close();
