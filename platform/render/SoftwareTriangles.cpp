#include "platform/render/SoftwareTriangles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kami {
namespace {

constexpr double kIntMax = 2147483647.0;
// A triangle is cut at most this many times over, into 3^kMaxCuts pieces: enough for a texture of
// 16384 pixels on a triangle far larger than any screen.
constexpr int kMaxCuts = 8;

struct Fitter {
    double width, height;
    std::vector<SDL_Vertex>& out;
    std::vector<int>& indices;

    // At least the product the rasteriser forms for the triangle a, b, c in this order. It rounds
    // each position to a whole pixel towards zero and doubles it, and takes the texel of (u, v) as
    // (u × width, v × height); the bound allows for the rounding. Not finite for a triangle with a
    // position or texture coordinate that is not.
    double Product(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) const {
        const double ax = double(b.position.x) - a.position.x, ay = double(b.position.y) - a.position.y;
        const double bx = double(c.position.x) - a.position.x, by = double(c.position.y) - a.position.y;
        const double area = 4 * (std::fabs(ax * by - ay * bx) +
                                 2 * (std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by)) + 8);
        const double texel =
            std::max(std::fabs(c.tex_coord.x * width), std::fabs(c.tex_coord.y * height)) + 1;
        return area * texel;
    }
    // The triangle as it is when it fits, else turned (same winding) so that it does, else cut.
    void Add(int i, int j, int k, int cuts) {
        for (const auto& [a, b, c] : {std::array{i, j, k}, std::array{j, k, i}, std::array{k, i, j}})
            if (Product(out[a], out[b], out[c]) <= kIntMax) {
                indices.insert(indices.end(), {a, b, c});
                return;
            }
        if (cuts < kMaxCuts) Cut(i, j, k, cuts);
    }

    // Three triangles around the centroid, each with one of the edges and the same winding.
    void Cut(int i, int j, int k, int cuts) {
        const SDL_Vertex a = out[i], b = out[j], c = out[k];
        auto mean = [](float x, float y, float z) { return (x + y + z) / 3.0f; };
        auto meanByte = [](Uint8 x, Uint8 y, Uint8 z) { return static_cast<Uint8>((x + y + z + 1) / 3); };
        SDL_Vertex m;
        m.position = {mean(a.position.x, b.position.x, c.position.x),
                      mean(a.position.y, b.position.y, c.position.y)};
        m.tex_coord = {mean(a.tex_coord.x, b.tex_coord.x, c.tex_coord.x),
                       mean(a.tex_coord.y, b.tex_coord.y, c.tex_coord.y)};
        m.color = {meanByte(a.color.r, b.color.r, c.color.r), meanByte(a.color.g, b.color.g, c.color.g),
                   meanByte(a.color.b, b.color.b, c.color.b), meanByte(a.color.a, b.color.a, c.color.a)};
        const int centre = static_cast<int>(out.size());
        out.push_back(m);
        Add(i, j, centre, cuts + 1);
        Add(j, k, centre, cuts + 1);
        Add(k, i, centre, cuts + 1);
    }
};

} // namespace

bool FitSoftwareTriangles(const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                          int textureWidth, int textureHeight, std::vector<SDL_Vertex>& outVertices,
                          std::vector<int>& outIndices) {
    // What the renderer refuses anyway is left for it to refuse.
    if (!vertices || !indices || vertexCount <= 0 || indexCount <= 0 || indexCount % 3 != 0) return false;
    for (int n = 0; n < indexCount; ++n)
        if (indices[n] < 0 || indices[n] >= vertexCount) return false;
    const double width = std::max(textureWidth, 0), height = std::max(textureHeight, 0);
    Fitter fitter{width, height, outVertices, outIndices};
    int first = 0;
    auto fits = [&](int n) {
        return fitter.Product(vertices[indices[n]], vertices[indices[n + 1]], vertices[indices[n + 2]]) <=
               kIntMax;
    };
    while (first < indexCount && fits(first))
        first += 3;
    if (first == indexCount) return false;
    outVertices.assign(vertices, vertices + vertexCount);
    outIndices.assign(indices, indices + first);
    for (int n = first; n < indexCount; n += 3)
        fitter.Add(indices[n], indices[n + 1], indices[n + 2], 0);
    return true;
}

} // namespace kami
