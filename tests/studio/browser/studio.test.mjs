// studio.html in the machine's own headless Chromium, opened from the disk as a player opens it:
// files opened by the picker and by a drop, selections, edits, undo and redo, saves compared
// byte for byte with what the layout tool makes of the same edit, bad input, the 3D view against
// the window's own picture, and no request that leaves the page.
//
// node studio.test.mjs --page studio.html --modules node_modules --layout LAYOUT_TOOL
//                      --saves FOLDER_WITH_layout-100.bin --work SCRATCH
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
// The layout tool runs in the scratch folder: every path is taken from where the test started.
for (const name of ["page", "modules", "layout", "saves", "work"]) {
  if (options[name]) options[name] = path.resolve(options[name]);
}
if (!options.page || !fs.existsSync(options.page)) {
  console.error(`no studio.html at "${options.page}": the build makes it with Emscripten (scripts/install-deps installs it)`);
  process.exit(1);
}
const { chromium } = createRequire(path.resolve(options.modules, "x.js"))("playwright-core");

// The machine's Chromium: CHROMIUM, or the first on PATH; never a download.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (found.status === 0) return found.stdout.trim();
  }
  throw new Error("no Chromium on PATH (Debian's chromium; or set CHROMIUM)");
}

const work = options.work;
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const pageUrl = pathToFileURL(path.resolve(options.page)).href;
const layout100 = path.join(options.saves, "layout-100.bin");

// The layout tool, run as a person runs it; its output and status.
function tool(args, cwd = work) {
  const run = spawnSync(options.layout, args, { cwd, encoding: "utf8" });
  return { status: run.status, out: run.stdout, err: run.stderr };
}
function copy(from, name) {
  const to = path.join(work, name);
  fs.copyFileSync(from, to);
  return to;
}
function check(condition, message) {
  if (!condition) throw new Error(message);
}
function sameBytes(a, b, what) {
  check(Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0,
    `${what}: ${a.length} bytes differ from the ${b.length} expected`);
}

const root = process.getuid && process.getuid() === 0;
const browser = await chromium.launch({
  executablePath: findChromium(),
  chromiumSandbox: !root,
  args: ["--disable-background-networking", "--disable-component-update", "--no-first-run",
    "--disable-sync", "--disable-default-apps", "--disable-domain-reliability"],
});
const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1600, height: 1000 } });
// Every request the page makes: only its own file, data: and blob: may be asked for.
const strayRequests = [];
const own = (url) => url === pageUrl || url.startsWith("data:") || url.startsWith("blob:");
context.on("request", (request) => { if (!own(request.url())) strayRequests.push(request.url()); });
await context.route("**/*", (route) => (own(route.request().url()) ? route.continue() : route.abort()));
const page = await context.newPage();
const pageErrors = [];
page.on("pageerror", (error) => pageErrors.push(error.message));
// A load the page's policy stopped never became a request, but the page tried it.
page.on("console", (entry) => {
  if (/Content Security Policy/i.test(entry.text())) strayRequests.push(`(refused) ${entry.text()}`);
});
let dialogs = [], acceptDialogs = true;
page.on("dialog", (dialog) => {
  dialogs.push(dialog.message());
  return acceptDialogs ? dialog.accept() : dialog.dismiss();
});

async function load() {
  await page.goto(pageUrl);
  await page.waitForSelector("body[data-ready=yes]", { timeout: 30000 });
}
// Every answer to an open, done or refused, is a message: the old one is cleared first, since
// the file is read while the page goes on.
async function openFile(file) {
  await page.evaluate(() => { document.getElementById("message").textContent = ""; });
  await page.setInputFiles("#open", file);
  await page.waitForFunction(() => document.getElementById("message").textContent !== "");
}
async function message() { return page.textContent("#message"); }
async function studio(expression) { return page.evaluate(expression); }
async function props() { return studio(() => window.studio.state().props); }
async function saved(button = "#save") {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}
async function type(form, values) {
  for (const [name, value] of Object.entries(values)) await page.fill(`#${form} [name=${name}]`, String(value));
}
async function submit(form) { await page.click(`#${form} button:not([name])`); }
async function openLayout100() {
  await load();
  await openFile(layout100);
  check((await props()).length === 100, "layout-100.bin opens as 100 props");
}
const tests = [];
const test = (name, body) => tests.push({ name, body });

test("the page opens from the disk and asks for nothing else", async () => {
  await load();
  const csp = await page.getAttribute("meta[http-equiv=Content-Security-Policy]", "content");
  check(csp.includes("default-src 'none'"), "the page forbids itself every load");
  const size = fs.statSync(options.page).size;
  check(size < 1024 * 1024, `studio.html is ${size} bytes, not under 1 MiB`);
  check(!/(src|href)\s*=\s*["']?(https?:|\/\/)/i.test(fs.readFileSync(options.page, "utf8")), "no address outside the page");
});

test("a save opens with LOAD's verdicts as layout check gives them", async () => {
  await openLayout100();
  check((await message()).includes("LOAD builds 100 props from 100 records"), await message());
  const expected = tool(["check", "layout-100.bin"], options.saves).out;
  check((await page.textContent("#check")) === expected, "the check panel is layout check's text");
  check((await page.textContent("#diff")).includes("the same props; 100 props unchanged"), "no change yet");
});

test("moved by typed offsets, the save is what layout move --by makes", async () => {
  await openLayout100();
  await page.click("#all");
  await type("moveBy", { x: 1.5, y: -2, z: 0.25 });
  await submit("moveBy");
  const { name, bytes } = await saved();
  check(name === "ObjectSave.bin", `the download is named ${name}`);
  const file = copy(layout100, "by.bin");
  check(tool(["move", file, "--by", "1.5", "-2", "0.25"]).status === 0, "layout move --by");
  sameBytes(bytes, fs.readFileSync(file), "the studio's move");
  check((await page.textContent("#diff")).includes("100 moved"), "the diff says the props moved");
});

test("turned about their middle, the save is what layout move --turn makes", async () => {
  await openLayout100();
  await page.keyboard.press("Control+A");
  await type("turn", { degrees: 30 });
  await submit("turn");
  const file = copy(layout100, "turn.bin");
  check(tool(["move", file, "--turn", "30"]).status === 0, "layout move --turn");
  sameBytes((await saved()).bytes, fs.readFileSync(file), "the studio's turn");
});

test("undo and redo by keys and buttons, without limit", async () => {
  await openLayout100();
  const original = fs.readFileSync(layout100);
  await page.click("#all");
  for (let i = 0; i < 25; i++) {
    await type("moveBy", { x: 1, y: 0, z: 0 });
    await submit("moveBy");
    if (i === 0) check(!(await page.isDisabled("#undo")) && (await page.isDisabled("#redo")), "one edit to undo");
  }
  const moved = copy(layout100, "undo.bin");
  for (let i = 0; i < 25; i++) tool(["move", moved, "--by", "1", "0", "0"]);
  sameBytes((await saved()).bytes, fs.readFileSync(moved), "25 moves");
  for (let i = 0; i < 24; i++) await page.keyboard.press("Control+Z");
  await page.click("#undo");
  sameBytes((await saved()).bytes, original, "all undone");
  check(await page.isDisabled("#undo"), "nothing more to undo");
  await page.keyboard.press("Control+Y");
  await page.keyboard.press("Control+Shift+Z");
  for (let i = 0; i < 23; i++) await page.click("#redo");
  sameBytes((await saved()).bytes, fs.readFileSync(moved), "all redone");
  check((await studio(() => window.studio.selection())).length === 100, "the selection comes back with the edit");
  // An edit after undoing drops what could be redone: one undo then takes it back alone.
  for (let i = 0; i < 24; i++) await page.keyboard.press("Control+Z");
  await type("moveBy", { x: 0, y: 0, z: 2 });
  await submit("moveBy");
  check(await page.isDisabled("#redo"), "nothing to redo after a new edit");
  const branched = copy(layout100, "branched.bin");
  tool(["move", branched, "--by", "1", "0", "2"]);
  sameBytes((await saved()).bytes, fs.readFileSync(branched), "one move kept, then the new one");
  await page.keyboard.press("Control+Z");
  await page.keyboard.press("Control+Z");
  sameBytes((await saved()).bytes, original, "two undos to the file opened");
});

test("select on the map by click, shift-click and box; drag to move; Ctrl+drag to turn", async () => {
  await openLayout100();
  const first = (await props())[0];
  const at = async (x, y) => page.evaluate(([x, y]) => {
    const map = document.getElementById("map"), box = map.getBoundingClientRect();
    const frame = window.studio.mapFrame();
    const px = map.width / 2 + (x - frame.x) * frame.pixelsPerUnit, py = map.height / 2 - (y - frame.y) * frame.pixelsPerUnit;
    return { x: box.left + px * box.width / map.width, y: box.top + py * box.height / map.height };
  }, [x, y]);
  const p0 = await at(first.position[0], first.position[1]);
  await page.mouse.click(p0.x, p0.y);
  check(JSON.stringify(await studio(() => window.studio.selection())) === "[0]", "a click selects the prop");
  const second = (await props())[1];
  const p1 = await at(second.position[0], second.position[1]);
  await page.keyboard.down("Shift");
  await page.mouse.click(p1.x, p1.y);
  await page.keyboard.up("Shift");
  check((await studio(() => window.studio.selection())).length === 2, "shift-click adds a prop");
  // A box around everything.
  const box = await page.locator("#map").boundingBox();
  await page.mouse.move(box.x + 2, box.y + 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 2, box.y + box.height - 2, { steps: 4 });
  await page.mouse.up();
  check((await studio(() => window.studio.selection())).length === 100, "a box selects what it holds");
  // Drag one prop alone by four grid steps to the east, snapped.
  await page.mouse.click(p0.x, p0.y);
  const step = await studio(() => window.studio.mapFrame().pixelsPerUnit);
  await page.mouse.move(p0.x, p0.y);
  await page.mouse.down();
  await page.mouse.move(p0.x + 4.2 * step * box.width / 640, p0.y, { steps: 6 });
  await page.mouse.up();
  const dragged = (await props())[0];
  check(dragged.position[0] === Math.round(first.position[0]) + 4 && dragged.position[1] === Math.round(first.position[1]),
    `the prop lands on the grid 4 east: ${dragged.positionText}`);
  await page.keyboard.press("Control+Z");
  check((await props())[0].positionText === first.positionText, "one undo takes the whole drag back");
  // Ctrl+drag a quarter turn about the prop's middle, snapped to 15 degrees.
  await page.keyboard.down("Control");
  await page.mouse.move(p0.x + 40, p0.y);
  await page.mouse.down();
  await page.mouse.move(p0.x + 28, p0.y - 28, { steps: 5 });
  await page.mouse.move(p0.x + 1, p0.y - 40, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up("Control");
  // Its heading turned a quarter counter-clockwise on the ground.
  const [hx, hy] = first.heading, turned = (await props())[0];
  check(Math.abs(turned.heading[0] + hy) < 1e-4 && Math.abs(turned.heading[1] - hx) < 1e-4,
    `a quarter turn: heading ${first.heading} to ${turned.heading} (${await message()})`);
});

test("snap positions to a grid and angles to a step", async () => {
  await openLayout100();
  await page.evaluate(() => window.studio.choose([2]));
  await type("snap", { grid: 4, angle: 45 });
  await page.click("#snap button[name=positions]");
  await page.click("#snap button[name=angles]");
  const prop = (await props())[2];
  const [x, y] = prop.position;
  check(x % 4 === 0 && y % 4 === 0, `on the grid of 4: ${prop.positionText}`);
  check(prop.anglesText === "0, 0, 45", `angles on 45 degrees: ${prop.anglesText}`);
});

test("duplicate past a hundred props: the page says so and saves the hundred LOAD builds", async () => {
  await openLayout100();
  await page.evaluate(() => window.studio.choose([0, 1, 2]));
  await page.keyboard.press("Control+D");
  check((await props()).length === 103, "three copies");
  check(await page.isVisible("#warning"), "a warning before saving");
  check((await page.textContent("#warning")).includes("leaves out the last 3"), await page.textContent("#warning"));
  // The list: LOAD's stop right after the 100th prop, and the copies past it marked as LOAD leaves them.
  const rows = await page.locator("#rows tr").evaluateAll((trs) => trs.map((tr) => ({
    kind: tr.className.replace("selected", "").trim(), index: tr.dataset.index, text: tr.textContent })));
  check(rows.length === 104 && rows[100].kind === "stop" && rows[100].text.includes("LOAD stops here") &&
    rows[99].index === "99" && rows[99].text.endsWith("taken") && rows[101].index === "100" &&
    rows.slice(101).every((row) => row.kind === "past" && row.text.endsWith("not read: past the 100th prop")),
    `the list past the 100th prop: ${JSON.stringify(rows.slice(99, 102))}`);
  dialogs = [];
  acceptDialogs = false;
  const declined = await page.waitForEvent("download", { timeout: 1500 }).then(() => true, () => false);
  await page.click("#save");
  acceptDialogs = true;
  check(!(await declined) && dialogs.length === 1, "declined, nothing is saved");
  dialogs = [];
  const { bytes } = await saved();
  check(dialogs.length === 1 && dialogs[0].includes("LOAD builds the first 100"), "asked before saving");
  sameBytes(bytes, fs.readFileSync(layout100), "the hundred props before the copies");
  await page.click("#delete");
  check((await props()).length === 100, "the copies deleted");
  // The history holds the whole layout, past the hundred a save holds.
  await page.keyboard.press("Control+Z");
  check((await props()).length === 103 && (await page.isVisible("#warning")), "the delete undone");
  await page.keyboard.press("Control+Y");
  await page.selectOption("#add [name=model]", "12");
  await type("add", { room: -3, x: 1, y: 2, z: 3 });
  await submit("add");
  const added = (await props()).at(-1);
  check(added.model === 12 && added.room === -3 && added.positionText === "1, 2, 3", "a prop added at the point");
});

test("a hostile save says what LOAD skips; a bad JSON names its line and field; the layout stays", async () => {
  await openLayout100();
  const hostile = Buffer.alloc(36 * 3 + 7);
  hostile.writeInt32LE(99, 0);
  hostile.writeInt32LE(2, 36);
  hostile.writeFloatLE(NaN, 36 + 8);
  hostile.writeInt32LE(5, 72);
  const bad = path.join(work, "hostile.bin");
  fs.writeFileSync(bad, hostile);
  const expected = tool(["check", "hostile.bin"]).out;
  await openFile(bad);
  check((await message()).includes("LOAD builds 1 prop from 3 records"), await message());
  check((await page.textContent("#check")) === expected, "layout check's words for it");
  const rows = await page.locator("#rows tr.out").allTextContents();
  check(rows.length === 3 && rows[0].includes("skipped: bad model index (99)") &&
    rows[1].includes("skipped: non-finite number") && rows[2].includes("partial record (7 bytes)"), rows.join(" | "));
  check((await saved()).bytes.length === 36, "the save holds the one usable record");

  await openLayout100();
  const json = path.join(work, "bad.json");
  fs.writeFileSync(json, '{"version": 1,\n "records": [\n  {"model": 3, "room": 1, "position": {"x": 1, "y": 2, "z": 3},\n   "rotation": {"x": 0, "y": 0, "z": 0, "w": "one"}}]}');
  await openFile(json);
  check((await message()).startsWith("bad.json:4: records[0].rotation.w: \"one\" is no float"), await message());
  check(await page.getAttribute("#message", "class") === "refused", "shown as a refusal");
  check((await props()).length === 100, "the open layout stays");
  fs.writeFileSync(json, tool(["to-json", layout100]).out);
  await openFile(json);
  check((await props()).length === 100 && (await message()).startsWith("opened bad.json"), await message());
});

test("a 1 GiB file is refused with its size, unread; a drop opens a file", async () => {
  await openLayout100();
  const huge = path.join(work, "huge.bin");
  fs.closeSync(fs.openSync(huge, "w"));
  fs.truncateSync(huge, 1024 * 1024 * 1024);
  const started = Date.now();
  await openFile(huge);
  check((await message()).includes("huge.bin is 1073741824 bytes (29826161 records"), await message());
  check(Date.now() - started < 10000, "refused at once");
  check((await props()).length === 100, "the open layout stays");
  const bytes = [...fs.readFileSync(path.join(options.saves, "layout-100.bin")).subarray(0, 72)];
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], "ObjectSave.bin.3"));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  await page.waitForFunction(() => window.studio.state().props.length === 2);
  check((await page.textContent("#file")) === "ObjectSave.bin.3", "a kept copy dropped on the page");
});

// The same code paints both, so the views agree but for the window's map inset (bottom left),
// its status band (the bottom 29 rows) and a rare pixel of the two C libraries' sines.
test("the 3D view holds the props where the window's picture has them", async () => {
  await openLayout100();
  const png = path.join(work, "view.png");
  check(tool(["render", layout100, "-o", png]).status === 0, "layout render");
  const compare = () => page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = 1280;
    canvas.height = 720;
    const c = canvas.getContext("2d");
    c.drawImage(image, 0, 0);
    const window_ = c.getImageData(0, 0, 1280, 720).data;
    const view = document.getElementById("view").getContext("2d").getImageData(0, 0, 1280, 720).data;
    let compared = 0, differing = 0;
    for (let y = 0; y < 690; y++) {
      for (let x = 0; x < 1280; x++) {
        if (x < 320 && y >= 400) continue;
        const i = 4 * (y * 1280 + x);
        compared++;
        if (Math.abs(window_[i] - view[i]) + Math.abs(window_[i + 1] - view[i + 1]) + Math.abs(window_[i + 2] - view[i + 2]) > 6) differing++;
      }
    }
    return differing / compared;
  }, fs.readFileSync(png).toString("base64"));
  await studio(() => window.studio.paint());
  const same = await compare();
  check(same < 0.002, `${(same * 100).toFixed(3)} % of the pixels differ from the window's picture`);
  await page.screenshot({ path: path.join(work, "studio.png") });
  await studio(() => { window.studio.orbit(40, 0); window.studio.paint(); });
  const turned = await compare();
  check(turned > 0.05, `the comparison tells views apart (${(turned * 100).toFixed(1)} % after an orbit)`);
});

let passed = 0, failed = 0;
for (const { name, body } of tests) {
  try {
    await body();
    passed++;
    console.log(`ok     ${name}`);
  } catch (error) {
    failed++;
    console.log(`FAILED ${name}\n       ${error.message.split("\n")[0]}`);
  }
}
if (pageErrors.length) { failed++; console.log(`FAILED the page threw: ${pageErrors.join("; ")}`); }
if (strayRequests.length) { failed++; console.log(`FAILED requests left the page: ${strayRequests.join(", ")}`); }
else { passed++; console.log("ok     no request left the page"); }
await browser.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
