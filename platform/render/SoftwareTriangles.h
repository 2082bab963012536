#pragma once

#include <SDL_render.h>

#include <vector>

namespace kami {

// SDL 2's software renderer (2.26 on Debian 12) works out the texture coordinate of each pixel of
// a textured triangle with one product in 32-bit integers: the texel coordinate of the triangle's
// third vertex times twice the triangle's area in half pixels. Past 2^31 it wraps, and the
// rasteriser reads rows far before the texture's first one: a crash, or garbage on the screen. A
// 900 × 1080 picture drawn a little turned in a 1080 × 1920 window is enough.
//
// Whether any of the triangles (`indices` into `vertices`, three by three) would wrap on a
// texture of that size; if so, `outVertices` and `outIndices` receive the same drawing made safe
// and the result is true. A triangle that would wrap is turned so that a vertex near the texture's
// origin comes third: the same winding, which draws the same pixels. One that wraps whichever
// vertex comes third is cut into three around its centroid, and the pieces again until they fit;
// its edges stay where they were, so it meets its neighbours as before. The few that do not fit
// even then are left out. The other triangles are kept as they are.
[[nodiscard]] bool FitSoftwareTriangles(const SDL_Vertex* vertices, int vertexCount, const int* indices,
                                        int indexCount, int textureWidth, int textureHeight,
                                        std::vector<SDL_Vertex>& outVertices, std::vector<int>& outIndices);

} // namespace kami
