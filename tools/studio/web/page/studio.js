// The layout studio's page: panels, the list, the mouse and the keys, and the history of edits.
// Every fact of a layout (the records, LOAD's verdicts, the JSON form, the diff, the edits, the
// pictures) comes from the studio's model in WebAssembly (tools/studio/web/Api.cpp); the page
// keeps only what a person is doing: the selection, a drag, and snapshots of the layout for undo.
"use strict";

(function () {
  // --- the model ---
  var model = {};
  var encoder = new TextEncoder(), decoder = new TextDecoder();

  function heap() { return Module.HEAPU8; }
  // Bytes into the model's input buffer: its address.
  function put(bytes) {
    var at = model.Buffer(bytes.length);
    heap().set(bytes, at);
    return at;
  }
  function text(at) {
    var bytes = heap(), end = at;
    while (bytes[end] !== 0) end++;
    return decoder.decode(bytes.subarray(at, end));
  }
  function ask(name, value) {
    var bytes = encoder.encode(value);
    return JSON.parse(text(model[name](put(bytes), bytes.length)));
  }
  function bytesOf(kind) {
    var at = model.Bytes(kind);
    return heap().slice(at, at + model.BytesSize());
  }

  // --- what the person is doing ---
  var state = {props: [], leftOut: []};
  var limits = {largestFile: 0, tableRows: 0, models: 0};  // the model's, at start
  var selection = [];  // indices of the layout
  var marked = -1;     // the prop clicked last: marked as the window marks the edited prop
  var history = [], at = -1;
  var opened = false;

  var $ = function (id) { return document.getElementById(id); };
  var view = $("view"), map = $("map");
  var mapFrame = {x: 0, y: 0, pixelsPerUnit: 10};

  function say(message, refused) {
    $("message").textContent = message;
    $("message").className = refused ? "refused" : "";
  }

  function selected(index) { return selection.indexOf(index) >= 0; }
  function choose(list) {
    selection = list.filter(function (i, n) { return list.indexOf(i) === n && i >= 0 && i < state.props.length; });
    if (!selected(marked)) marked = selection.length ? selection[selection.length - 1] : -1;
    showSelection();
  }

  // --- history: a snapshot of the layout's records after each edit, and the props it edited ---
  function remember() {
    history.length = at + 1;
    history.push({layout: bytesOf(2), selection: selection.slice()});
    at = history.length - 1;
    showHistory();
  }
  function showHistory() {
    $("undo").disabled = at <= 0;
    $("redo").disabled = at >= history.length - 1;
  }
  function travel(step) {
    var to = at + step;
    if (to < 0 || to >= history.length) return;
    // The props of the edit undone or redone are selected again.
    var edited = history[step < 0 ? at : to].selection;
    at = to;
    var entry = history[at];
    model.Restore(put(entry.layout), entry.layout.length);
    refresh();
    choose(edited.slice());
    say(step < 0 ? "undone" : "redone");
  }

  // One edit of the layout by the model; remembered when done.
  function edit(request, quiet) {
    if (!opened) return say("open a save or a layout JSON first", true);
    var answer = ask("Edit", JSON.stringify(request));
    if (!answer.done) return say(answer.message, true);
    refresh();
    choose(answer.props);
    remember();
    if (!quiet) say(answer.message);
    return answer;
  }

  // --- opening ---
  function openFile(file) {
    if (file.size > limits.largestFile) {
      var name = encoder.encode(file.name);
      var refusal = JSON.parse(text(model.TooLarge(put(name), name.length, file.size)));
      return say(refusal.message, true);
    }
    file.arrayBuffer().then(function (buffer) {
      if (opened && !history[at].saved && !layoutIsOpened() &&
          !window.confirm("The layout has changes not saved. Open " + file.name + " instead?")) return;
      var name = encoder.encode(file.name), content = new Uint8Array(buffer);
      var both = new Uint8Array(name.length + content.length);
      both.set(name);
      both.set(content, name.length);
      var address = put(both);
      var answer = JSON.parse(text(model.Open(address, name.length, address + name.length, content.length)));
      if (!answer.done) return say(answer.message, true);
      opened = true;
      selection = [];
      marked = -1;
      history = [];
      at = -1;
      fitMap();
      refresh();
      remember();
      say(answer.message);
      $("file").textContent = file.name;
    }, function () { say("cannot read " + file.name + "; nothing was opened", true); });
  }
  function layoutIsOpened() { return state.unchanged; }

  $("open").addEventListener("change", function () {
    if (this.files.length) openFile(this.files[0]);
    this.value = "";
  });
  var dragDepth = 0;
  document.addEventListener("dragenter", function (e) { e.preventDefault(); dragDepth++; $("drop").hidden = false; });
  document.addEventListener("dragleave", function () { if (--dragDepth <= 0) { dragDepth = 0; $("drop").hidden = true; } });
  document.addEventListener("dragover", function (e) { e.preventDefault(); });
  document.addEventListener("drop", function (e) {
    e.preventDefault();
    dragDepth = 0;
    $("drop").hidden = true;
    if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0]);
  });

  // --- saving ---
  function download(bytes, name, type) {
    var link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], {type: type}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 0);
  }
  function saveAs(kind, name, type) {
    if (!opened) return say("open a save or a layout JSON first", true);
    if (state.pastLimit > 0 && !window.confirm("The layout holds " + state.props.length +
        " props; LOAD builds the first " + limits.tableRows + ". Save those " + limits.tableRows +
        ", leaving out the last " + state.pastLimit + "?")) return;
    download(bytesOf(kind), name, type);
    history[at].saved = true;
    say("saved " + Math.min(state.props.length, limits.tableRows) + " props as " + name);
  }
  $("save").addEventListener("click", function () { saveAs(0, "ObjectSave.bin", "application/octet-stream"); });
  $("saveJson").addEventListener("click", function () { saveAs(1, "layout.json", "application/json"); });

  // --- the panels ---
  function numbers(form, names) {
    return names.map(function (name) { return Number(form.elements[name].value.trim() || NaN); });
  }
  function onSubmit(id, handler) {
    $(id).addEventListener("submit", function (e) { e.preventDefault(); handler(this, e.submitter); });
  }
  onSubmit("moveBy", function (form) {
    var by = numbers(form, ["x", "y", "z"]);
    edit({edit: "moveBy", props: selection, x: by[0], y: by[1], z: by[2]});
  });
  onSubmit("moveTo", function (form) {
    var to = numbers(form, ["x", "y", "z"]);
    edit({edit: "moveTo", props: selection, x: to[0], y: to[1], z: to[2]});
  });
  function turnsEach() { return $("turn").elements.about.value === "each"; }
  onSubmit("turn", function (form) {
    edit({edit: "turn", props: selection, degrees: numbers(form, ["degrees"])[0], each: turnsEach()});
  });
  function snapStep(name) { return numbers($("snap"), [name])[0]; }
  function snapsWhileDragging() { return $("snap").elements.dragging.checked; }
  onSubmit("snap", function (form, button) {
    if (button && button.name === "angles") {
      edit({edit: "snapAngles", props: selection, step: snapStep("angle")});
    } else {
      edit({edit: "snapPositions", props: selection, step: snapStep("grid")});
    }
  });
  onSubmit("add", function (form) {
    var n = numbers(form, ["model", "room", "x", "y", "z"]);
    edit({edit: "add", model: n[0], room: n[1], x: n[2], y: n[3], z: n[4]});
  });
  function duplicate() {
    var step = snapStep("grid");
    edit({edit: "duplicate", props: selection, x: step, y: step});
  }
  $("duplicate").addEventListener("click", duplicate);
  $("delete").addEventListener("click", function () { edit({edit: "delete", props: selection}); });
  $("all").addEventListener("click", function () { choose(state.props.map(function (p, i) { return i; })); });
  $("none").addEventListener("click", function () { choose([]); });
  $("undo").addEventListener("click", function () { travel(-1); });
  $("redo").addEventListener("click", function () { travel(1); });
  $("frame").addEventListener("click", function () { model.Frame(); drawView(); });

  document.addEventListener("keydown", function (e) {
    var typing = /^(INPUT|SELECT|TEXTAREA)$/.test(e.target.tagName);
    var key = e.key.toLowerCase(), command = e.ctrlKey || e.metaKey;
    if (command && key === "z" && !e.shiftKey) { e.preventDefault(); travel(-1); }
    else if (command && (key === "y" || (key === "z" && e.shiftKey))) { e.preventDefault(); travel(1); }
    else if (typing) return;
    else if (command && key === "a") { e.preventDefault(); $("all").click(); }
    else if (command && key === "d") { e.preventDefault(); duplicate(); }
    else if (key === "delete") { $("delete").click(); }
    else if ("wasd".indexOf(key) >= 0 && key && !command) { held[key] = true; panWithKeys(); }
  });
  document.addEventListener("keyup", function (e) { delete held[e.key.toLowerCase()]; });

  // --- everything the model says of the layout ---
  function refresh() {
    state = JSON.parse(text(model.State()));
    $("check").textContent = state.check;
    $("diff").textContent = state.diff;
    $("count").textContent = state.props.length + (state.props.length === 1 ? " prop" : " props");
    var warning = $("warning");
    warning.hidden = state.pastLimit === 0;
    warning.textContent = "The layout holds " + state.props.length + " props, more than the " + limits.tableRows +
      " LOAD builds: a save holds the first " + limits.tableRows + " and leaves out the last " + state.pastLimit + ".";
    var rows = $("rows");
    rows.textContent = "";
    state.props.forEach(function (prop, index) {
      if (index === limits.tableRows) {
        row(rows, ["", "LOAD stops here: it builds the " + limits.tableRows + " props above; a save leaves out those below"], "stop");
      }
      var tr = row(rows, [String(index), prop.model, String(prop.room), prop.positionText, prop.anglesText, prop.verdict],
        prop.taken ? "" : "past");
      var swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = prop.colour;
      tr.children[1].prepend(swatch);
      tr.dataset.index = index;
    });
    state.leftOut.forEach(function (record) {
      row(rows, ["rec " + record.record, "", "", "", "", record.reason + "; not in the layout, and no save holds it"], "out");
    });
    showSelection();
  }
  function row(rows, cells, kind) {
    var tr = document.createElement("tr");
    if (kind) tr.className = kind;
    cells.forEach(function (cell, n) {
      var td = document.createElement("td");
      td.textContent = cell;
      if (kind === "stop" && n === 1) td.colSpan = 5;
      tr.appendChild(td);
    });
    rows.appendChild(tr);
    return tr;
  }
  $("rows").addEventListener("click", function (e) {
    var tr = e.target.closest("tr");
    if (!tr || tr.dataset.index === undefined) return;
    pick(Number(tr.dataset.index), e.shiftKey || e.ctrlKey || e.metaKey);
  });
  // A click on a prop: it alone, or toggled among the others.
  function pick(index, adding) {
    if (index < 0) { if (!adding) choose([]); return; }
    if (!adding) { marked = index; choose([index]); return; }
    if (selected(index)) choose(selection.filter(function (i) { return i !== index; }));
    else { marked = index; choose(selection.concat([index])); }
  }

  function showSelection() {
    $("chosen").textContent = selection.length ? selection.length + (selection.length === 1 ? " prop" : " props") : "none";
    Array.prototype.forEach.call($("rows").children, function (tr) {
      tr.classList.toggle("selected", tr.dataset.index !== undefined && selected(Number(tr.dataset.index)));
    });
    var reference = selection.length ? ask("Reference", JSON.stringify(selection)) : null;
    ["x", "y", "z"].forEach(function (axis) { $("moveTo").elements[axis].value = reference ? reference[axis] : ""; });
    showHistory();
    drawMap();
    drawView();
  }

  // --- the 3D view: the window's own picture, painted by the model ---
  var viewQueued = false;
  function drawView() {
    if (viewQueued) return;
    viewQueued = true;
    requestAnimationFrame(paintView);
  }
  var context3d = view.getContext("2d");
  function paintView() {
    viewQueued = false;
    var started = performance.now();
    var chosen = new Int32Array(selection);
    var address = put(new Uint8Array(chosen.buffer));
    var pixels = model.Draw(view.width, view.height, marked, address, chosen.length);
    var image = new ImageData(new Uint8ClampedArray(heap().buffer, pixels, view.width * view.height * 4), view.width, view.height);
    context3d.putImageData(image, 0, 0);
    lastFrameMs = performance.now() - started;
  }
  var lastFrameMs = 0;
  function viewPoint(e) {
    var box = view.getBoundingClientRect();
    return {x: (e.clientX - box.left) * view.width / box.width, y: (e.clientY - box.top) * view.height / box.height};
  }
  var viewDrag = null;
  view.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  view.addEventListener("mousedown", function (e) {
    e.preventDefault();
    var pans = e.button === 1 || (e.button === 2 && e.shiftKey);
    viewDrag = {mode: pans ? "pan" : e.button === 2 ? "orbit" : "click", x: e.clientX, y: e.clientY, moved: false};
  });
  window.addEventListener("mousemove", function (e) {
    if (!viewDrag) return;
    var dx = e.clientX - viewDrag.x, dy = e.clientY - viewDrag.y;
    viewDrag.x = e.clientX;
    viewDrag.y = e.clientY;
    if (dx || dy) viewDrag.moved = true;
    var scale = view.height / view.getBoundingClientRect().height;
    if (viewDrag.mode === "orbit") model.Orbit(Math.round(dx), Math.round(dy));
    else if (viewDrag.mode === "pan") model.Pan(dx * scale, dy * scale, view.height);
    else return;
    drawView();
  });
  window.addEventListener("mouseup", function (e) {
    if (viewDrag && viewDrag.mode === "click" && !viewDrag.moved) {
      var point = viewPoint(e);
      pick(model.Pick(point.x, point.y), e.shiftKey || e.ctrlKey || e.metaKey);
    }
    viewDrag = null;
  });
  view.addEventListener("wheel", function (e) {
    e.preventDefault();
    // A notch is 120 counts, as the window hands the editor a wheel's; forward zooms in.
    var notches = e.deltaMode === 0 ? e.deltaY / 100 : e.deltaY / 3;
    model.Zoom(Math.round(notches * 120));
    drawView();
  }, {passive: false});
  var held = {};
  var panning = false;
  // W, A, S and D pan the anchor as the editor's do: a step a frame, in the camera's heading.
  function panWithKeys() {
    if (panning) return;
    panning = true;
    (function step() {
      var right = (held.d ? 1 : 0) - (held.a ? 1 : 0), ahead = (held.w ? 1 : 0) - (held.s ? 1 : 0);
      if (!right && !ahead) { panning = false; return; }
      model.Pan(-right * 8, ahead * 8, view.height);
      drawView();
      requestAnimationFrame(step);
    })();
  }

  // --- the map: the model's footprints and grid, drawn here ---
  var context2d = map.getContext("2d");
  function fitMap() {
    mapFrame = JSON.parse(text(model.MapFrame(map.width, map.height)));
  }
  function toMap(x, y) {
    return [map.width / 2 + (x - mapFrame.x) * mapFrame.pixelsPerUnit, map.height / 2 - (y - mapFrame.y) * mapFrame.pixelsPerUnit];
  }
  function fromMap(px, py) {
    return [mapFrame.x + (px - map.width / 2) / mapFrame.pixelsPerUnit, mapFrame.y - (py - map.height / 2) / mapFrame.pixelsPerUnit];
  }
  function drawMap() {
    var c = context2d;
    c.fillStyle = "rgb(34, 46, 38)";
    c.fillRect(0, 0, map.width, map.height);
    var grid = JSON.parse(text(model.MapGrid(mapFrame.x, mapFrame.y, mapFrame.pixelsPerUnit, map.width, map.height)));
    c.strokeStyle = "rgb(48, 62, 52)";
    c.fillStyle = "rgb(170, 180, 170)";
    c.font = "11px sans-serif";
    c.lineWidth = 1;
    grid.x.forEach(function (line) {
      c.beginPath(); c.moveTo(line.pixel + 0.5, 0); c.lineTo(line.pixel + 0.5, map.height); c.stroke();
      c.fillText(line.label, line.pixel + 3, map.height - 4);
    });
    grid.y.forEach(function (line) {
      c.beginPath(); c.moveTo(0, line.pixel + 0.5); c.lineTo(map.width, line.pixel + 0.5); c.stroke();
      c.fillText(line.label, 3, line.pixel - 3);
    });
    state.props.forEach(function (prop, index) {
      var f = prop.footprint;
      c.beginPath();
      for (var i = 0; i < 4; i++) {
        var p = toMap(f[2 * i], f[2 * i + 1]);
        if (i === 0) c.moveTo(p[0], p[1]); else c.lineTo(p[0], p[1]);
      }
      c.closePath();
      c.fillStyle = prop.colour;
      c.globalAlpha = prop.taken ? 1 : 0.45;
      c.fill();
      c.globalAlpha = 1;
      c.strokeStyle = selected(index) ? "#ffffff" : "rgb(10, 12, 10)";
      c.lineWidth = selected(index) ? 2 : 1;
      c.stroke();
      var centre = toMap(prop.position[0], prop.position[1]);
      c.fillStyle = prop.colour;
      c.fillRect(centre[0] - 1, centre[1] - 1, 3, 3);
      if (prop.heading) {
        c.strokeStyle = prop.colour;
        c.lineWidth = 2;
        c.beginPath();
        c.moveTo(centre[0], centre[1]);
        c.lineTo(centre[0] + prop.heading[0] * 16, centre[1] - prop.heading[1] * 16);
        c.stroke();
      }
    });
    if (mapDrag && mapDrag.mode === "box") {
      c.strokeStyle = "#ffffff";
      c.setLineDash([4, 3]);
      c.strokeRect(mapDrag.x0, mapDrag.y0, mapDrag.x - mapDrag.x0, mapDrag.y - mapDrag.y0);
      c.setLineDash([]);
    }
  }
  function mapPoint(e) {
    var box = map.getBoundingClientRect();
    return [(e.clientX - box.left) * map.width / box.width, (e.clientY - box.top) * map.height / box.height];
  }
  // The prop drawn last (on top) whose footprint holds the point.
  function propAt(px, py) {
    for (var index = state.props.length - 1; index >= 0; index--) {
      var f = state.props[index].footprint, inside = false;
      for (var i = 0, j = 3; i < 4; j = i++) {
        var a = toMap(f[2 * i], f[2 * i + 1]), b = toMap(f[2 * j], f[2 * j + 1]);
        if ((a[1] > py) !== (b[1] > py) && px < (b[0] - a[0]) * (py - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
      }
      var centre = toMap(state.props[index].position[0], state.props[index].position[1]);
      if (inside || Math.hypot(centre[0] - px, centre[1] - py) <= 3) return index;
    }
    return -1;
  }
  var mapDrag = null;
  map.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  map.addEventListener("mousedown", function (e) {
    e.preventDefault();
    var p = mapPoint(e), hit = propAt(p[0], p[1]);
    var adding = e.shiftKey;
    mapDrag = {x0: p[0], y0: p[1], x: p[0], y: p[1], adding: adding, moved: false, hit: hit};
    if (e.button === 2 || e.button === 1) mapDrag.mode = "pan";
    else if (opened && (e.ctrlKey || e.metaKey) && selection.length) mapDrag.mode = "turn";
    else if (opened && hit >= 0 && !adding) {
      if (!selected(hit)) pick(hit, false);
      mapDrag.mode = "move";
    } else mapDrag.mode = "box";
    if (mapDrag.mode === "move" || mapDrag.mode === "turn") {
      mapDrag.before = bytesOf(2);
      mapDrag.reference = ask("Reference", JSON.stringify(selection));
      mapDrag.grabbed = state.props[hit >= 0 ? hit : selection[0]].position;
    }
  });
  window.addEventListener("mousemove", function (e) {
    if (!mapDrag) return;
    var p = mapPoint(e);
    var dx = p[0] - mapDrag.x, dy = p[1] - mapDrag.y;
    mapDrag.x = p[0];
    mapDrag.y = p[1];
    if (Math.hypot(p[0] - mapDrag.x0, p[1] - mapDrag.y0) > 2) mapDrag.moved = true;
    if (mapDrag.mode === "pan") {
      mapFrame.x -= dx / mapFrame.pixelsPerUnit;
      mapFrame.y += dy / mapFrame.pixelsPerUnit;
      drawMap();
    } else if (mapDrag.mode === "box") {
      drawMap();
    } else if (mapDrag.moved) {
      previewDrag();
    }
  });
  // A drag's edit applied to the layout as it was when the drag began, as often as the mouse
  // moves; the history takes it once, when the button comes up.
  function dragEdit() {
    var from = fromMap(mapDrag.x0, mapDrag.y0), to = fromMap(mapDrag.x, mapDrag.y);
    if (mapDrag.mode === "move") {
      var dx = to[0] - from[0], dy = to[1] - from[1];
      if (snapsWhileDragging()) {
        // The prop grabbed lands on the grid.
        var step = snapStep("grid"), g = mapDrag.grabbed;
        dx = Math.round((g[0] + dx) / step) * step - g[0];
        dy = Math.round((g[1] + dy) / step) * step - g[1];
      }
      return {edit: "moveBy", props: selection, x: dx, y: dy, z: 0};
    }
    var middle = toMap(Number(mapDrag.reference.x), Number(mapDrag.reference.y));
    var before = Math.atan2(-(mapDrag.y0 - middle[1]), mapDrag.x0 - middle[0]);
    var after = Math.atan2(-(mapDrag.y - middle[1]), mapDrag.x - middle[0]);
    var degrees = (after - before) * 180 / Math.PI;
    degrees = ((degrees + 540) % 360) - 180;
    if (snapsWhileDragging()) degrees = Math.round(degrees / snapStep("angle")) * snapStep("angle");
    return {edit: "turn", props: selection, degrees: degrees, each: turnsEach()};
  }
  function previewDrag() {
    model.Restore(put(mapDrag.before), mapDrag.before.length);
    var answer = ask("Edit", JSON.stringify(dragEdit()));
    mapDrag.message = answer.message;
    mapDrag.done = answer.done;
    state = JSON.parse(text(model.State()));
    drawMap();
    drawView();
  }
  window.addEventListener("mouseup", function (e) {
    if (!mapDrag) return;
    var drag = mapDrag;
    mapDrag = null;
    if (drag.mode === "box") {
      if (!drag.moved) return pick(drag.hit, drag.adding);
      var x0 = Math.min(drag.x0, drag.x), x1 = Math.max(drag.x0, drag.x);
      var y0 = Math.min(drag.y0, drag.y), y1 = Math.max(drag.y0, drag.y);
      var inside = [];
      state.props.forEach(function (prop, index) {
        var c = toMap(prop.position[0], prop.position[1]);
        if (c[0] >= x0 && c[0] <= x1 && c[1] >= y0 && c[1] <= y1) inside.push(index);
      });
      choose(drag.adding ? selection.concat(inside) : inside);
    } else if (drag.mode === "move" || drag.mode === "turn") {
      if (!drag.moved || !drag.done) {
        model.Restore(put(drag.before), drag.before.length);
        refresh();
        if (drag.moved) say(drag.message, true);
        // A click on a prop of the selection: that prop alone.
        else if (drag.mode === "move") pick(drag.hit, false);
        return;
      }
      refresh();
      remember();
      say(drag.message);
    } else drawMap();
  });
  map.addEventListener("wheel", function (e) {
    e.preventDefault();
    var p = mapPoint(e), fixed = fromMap(p[0], p[1]);
    mapFrame.pixelsPerUnit *= Math.pow(1.2, -Math.sign(e.deltaY));
    var moved = fromMap(p[0], p[1]);
    mapFrame.x += fixed[0] - moved[0];
    mapFrame.y += fixed[1] - moved[1];
    drawMap();
  }, {passive: false});

  // --- start ---
  function start() {
    ["Buffer", "Open", "TooLarge", "Limits", "State", "Edit", "Reference", "Bytes", "BytesSize", "Restore", "Frame", "Orbit",
      "Zoom", "Pan", "Draw", "Pick", "MapFrame", "MapGrid"].forEach(function (name) { model[name] = Module["_" + name]; });
    limits = JSON.parse(text(model.Limits()));
    for (var m = 0; m < limits.models; m++) {
      var option = document.createElement("option");
      option.value = option.textContent = String(m);
      $("add").elements.model.appendChild(option);
    }
    refresh();
    fitMap();
    drawMap();
    drawView();
    say("Open a save (ObjectSave.bin or a kept copy) or a layout JSON, or drop one on the page.");
    // For measurement and tests: what a frame of the view costs, and the model's answers.
    window.studio = {
      frameMs: function () { return lastFrameMs; },
      paint: function () { paintView(); return lastFrameMs; },
      orbit: function (dx, dy) { model.Orbit(dx, dy); },
      state: function () { return state; },
      selection: function () { return selection.slice(); },
      choose: choose,
      mapFrame: function () { return mapFrame; }
    };
    document.body.dataset.ready = "yes";
  }
  if (Module.calledRun) start(); else Module.onRuntimeInitialized = start;
})();
