// The software blits the SDL renderer does by hand on a 32-bit RGB surface (ARGB8888 or
// RGB888): a sprite turned about a pivot and a translucent solid fill, each giving the pixels
// of SDL's own software renderer without the surfaces it makes and fills on every call, and a
// plain copy between two surfaces. Each flushes ren's queued draws before it writes.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace xq {

// Turns source (tw x th ARGB pixels: a copy already scaled to final's whole-pixel size) by
// angle degrees about pivot (inside final) into target, within bounds: SDL's bilinear 16.16
// turn and its pixel-alpha blend, restated. The angle is no multiple of a quarter turn.
void turnPixels(SDL_Renderer* ren, SDL_Surface* target, const SDL_Rect& bounds,
                const uint32_t* source, int tw, int th, const SDL_Rect& final,
                const SDL_FPoint& pivot, double angle);

// Blends (r, g, b) at alpha a over area of surface (inside it): a dialog's dimming mask, which
// SDL's generic blended fill takes several milliseconds a screen for.
void fillBlended(SDL_Renderer* ren, SDL_Surface* surface, const SDL_Rect& area, uint8_t r,
                 uint8_t g, uint8_t b, uint8_t a);

// Copies r (the whole surface by default) between surfaces of the same size and format.
void copyPixels(SDL_Surface* from, SDL_Surface* to, const SDL_Rect* r = nullptr);

}  // namespace xq
