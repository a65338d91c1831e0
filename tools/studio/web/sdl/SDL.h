#pragma once
// The web build has no SDL. The window's world view and rasterizer (tools/sandbox/window) take
// only SDL's plain value types in their interface; these are they, laid out as SDL lays them out.
#include <stdint.h>

typedef uint8_t Uint8;
typedef struct SDL_FPoint {
    float x, y;
} SDL_FPoint;
typedef struct SDL_Color {
    Uint8 r, g, b, a;
} SDL_Color;
typedef struct SDL_Vertex {
    SDL_FPoint position;
    SDL_Color color;
    SDL_FPoint tex_coord;
} SDL_Vertex;
