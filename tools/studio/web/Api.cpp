// The studio's WebAssembly surface: C functions the page calls (studio.js), each a thin door
// onto tools/studio/Surface.h. Texts go in as UTF-8 bytes the page wrote into the buffer it asked
// for (Buffer), and come back as a NUL-terminated UTF-8 text that stays until the next call;
// bytes come back through Bytes and BytesSize.
//
//   Buffer(size)                       room for the page's next input; its address
//   Open(name, nameSize, bytes, size)  opens a file's content: the outcome's JSON
//   TooLarge(name, nameSize, size)     the refusal of a file too large to read
//   Limits()                           the largest file, LOAD's props, the models: JSON
//   State()                            the layout, its verdicts, check and diff: JSON
//   Edit(request, size)                one edit: JSON in, JSON out
//   Reference(props, size)             where a move to a point starts from: JSON
//   Bytes(kind) / BytesSize()          0: the save, 1: its JSON form, 2: the whole layout
//   Restore(bytes, size)               the whole layout from a snapshot of Bytes(2)
//   Frame()                            the camera as the window's picture of the layout has it
//   Orbit(dx, dy) Zoom(counts) Pan(dx, dy, height)
//   Draw(width, height, marked, selection, count)   the 3D view's RGBA pixels
//   Pick(x, y)                         the prop at a pixel of the last view, or -1
//   MapFrame(width, height) / MapGrid(x, y, pixelsPerUnit, width, height)   the map: JSON
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/studio/Scene.h"
#include "tools/studio/Studio.h"
#include "tools/studio/Surface.h"

namespace {

studio::Studio& Model() {
    static studio::Studio model;
    return model;
}
studio::Scene& View() {
    static studio::Scene scene;
    return scene;
}

std::vector<uint8_t> g_input;
std::string g_text;
studio::Bytes g_bytes;

const char* Answer(std::string text) {
    g_text = std::move(text);
    return g_text.c_str();
}

std::string Text(const uint8_t* bytes, uint32_t size) {
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* Buffer(uint32_t size) {
    g_input.assign(size + 1, 0);
    return g_input.data();
}

EMSCRIPTEN_KEEPALIVE const char* Open(const uint8_t* name, uint32_t nameSize, const uint8_t* bytes,
                                      uint32_t size) {
    std::string_view content(reinterpret_cast<const char*>(bytes), size);
    studio::Outcome outcome = Model().Open(Text(name, nameSize), content);
    if (outcome.done) View().Frame(Model().layout());
    return Answer(studio::OutcomeJson(outcome));
}

EMSCRIPTEN_KEEPALIVE const char* TooLarge(const uint8_t* name, uint32_t nameSize, double size) {
    return Answer(studio::OutcomeJson(
        studio::Studio::TooLarge(Text(name, nameSize), static_cast<uint64_t>(size))));
}

EMSCRIPTEN_KEEPALIVE const char* Limits() { return Answer(studio::LimitsJson()); }

EMSCRIPTEN_KEEPALIVE const char* State() { return Answer(studio::StateJson(Model())); }

EMSCRIPTEN_KEEPALIVE const char* Edit(const uint8_t* request, uint32_t size) {
    return Answer(studio::Edit(Model(), Text(request, size)));
}

EMSCRIPTEN_KEEPALIVE const char* Reference(const uint8_t* props, uint32_t size) {
    return Answer(studio::ReferenceJson(Model(), Text(props, size)));
}

EMSCRIPTEN_KEEPALIVE const uint8_t* Bytes(int kind) {
    if (kind == 0) {
        g_bytes = Model().SaveBytes();
    } else if (kind == 1) {
        std::string json = Model().SaveJson();
        g_bytes.assign(json.begin(), json.end());
    } else {
        g_bytes = Model().LayoutBytes();
    }
    return g_bytes.data();
}

EMSCRIPTEN_KEEPALIVE uint32_t BytesSize() { return static_cast<uint32_t>(g_bytes.size()); }

EMSCRIPTEN_KEEPALIVE void Restore(const uint8_t* bytes, uint32_t size) {
    Model().RestoreLayout(bytes, size);
}

EMSCRIPTEN_KEEPALIVE void Frame() { View().Frame(Model().layout()); }
EMSCRIPTEN_KEEPALIVE void Orbit(int dx, int dy) { View().Orbit(dx, dy); }
EMSCRIPTEN_KEEPALIVE void Zoom(int counts) { View().Zoom(counts); }
EMSCRIPTEN_KEEPALIVE void Pan(float dx, float dy, int height) { View().Pan(dx, dy, height); }

EMSCRIPTEN_KEEPALIVE const uint8_t* Draw(int width, int height, int marked,
                                         const int32_t* selection, uint32_t count) {
    studio::Selection chosen(selection, selection + count);
    return View().Draw(Model().layout(), chosen, marked, width, height);
}

EMSCRIPTEN_KEEPALIVE int Pick(float x, float y) { return View().Pick(Model().layout(), x, y); }

EMSCRIPTEN_KEEPALIVE const char* MapFrame(int width, int height) {
    return Answer(studio::MapFrameJson(Model(), width, height));
}

EMSCRIPTEN_KEEPALIVE const char* MapGrid(double x, double y, double pixelsPerUnit, int width,
                                         int height) {
    return Answer(studio::MapGridJson(x, y, pixelsPerUnit, width, height));
}

}  // extern "C"
