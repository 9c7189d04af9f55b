// The magnifiers against ffmpeg's hqx filter, run as an oracle: a picture of
// 3 x 3 tiles, each the neighbourhood of its centre pixel, covers all 256
// patterns and, for every pair of differing edge neighbours, both outcomes of
// the test between them. Every pixel of every centre block must agree with the
// filter's, alpha included.
//
// The colours are 5-6-5 exact, so that the reduction loses nothing and the
// filter's full-precision blends give the same values as ours. Every pixel lies
// well inside or well outside the colour key's thresholds, under our key and
// under a key of the same kind with broadcast luma weights, so that no tile
// depends on where exactly two keys draw their edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/scalers/hqx.h"

namespace {

uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
int red(uint32_t c) {
    return int((c >> 16) & 0xFF);
}
int green(uint32_t c) {
    return int((c >> 8) & 0xFF);
}
int blue(uint32_t c) {
    return int(c & 0xFF);
}

enum Relation { Unclear, Same, Different };

// Same or different with a margin under both keys; Unclear in between.
Relation relation(uint32_t p, uint32_t q) {
    const double dr = red(p) - red(q), dg = green(p) - green(q), db = blue(p) - blue(q);
    const double y = std::fabs(dr + dg + db) / 4, u = std::fabs(dr - db) / 4,
                 v = std::fabs(2 * dg - dr - db) / 8;
    const double by = std::fabs(0.299 * dr + 0.587 * dg + 0.114 * db),
                 bu = std::fabs(-0.169 * dr - 0.331 * dg + 0.5 * db),
                 bv = std::fabs(0.5 * dr - 0.419 * dg - 0.081 * db);
    auto same = [](double y, double u, double v) { return y <= 40 && u <= 5 && v <= 4; };
    auto different = [](double y, double u, double v) { return y >= 56 || u >= 10 || v >= 9; };
    if (same(y, u, v) && same(by, bu, bv)) return Same;
    if (different(y, u, v) && different(by, bu, bv)) return Different;
    return Unclear;
}

// Neighbour numbers 1..9 (5 the centre) of the pattern bits, and the edge pairs the rules test.
const int neighbourOfBit[8] = {1, 2, 3, 4, 6, 7, 8, 9};
const int edgePairs[4][2] = {{2, 4}, {2, 6}, {4, 8}, {6, 8}};

bool differs(int pattern, int w) {
    for (int bit = 0; bit < 8; ++bit)
        if (neighbourOfBit[bit] == w) return (pattern >> bit) & 1;
    return false;
}

struct Tile {
    int pattern;
    uint32_t w[10]; // w[1]..w[9]
};

class TileMaker {
  public:
    explicit TileMaker(unsigned seed) : rng(seed) {}

    // A neighbourhood with the pattern whose differing edge pairs differ from each
    // other where `outcome` has their bit (bit i for edgePairs[i]); false when the
    // construction cannot realise it.
    bool make(int pattern, int outcome, Tile &tile) {
        for (int attempt = 0; attempt < 50; ++attempt)
            if (attemptTile(pattern, outcome, tile)) return true;
        return false;
    }

  private:
    int pick(int n) { return int(rng() % unsigned(n)); }
    uint32_t offset(uint32_t c, int dr, int dg, int db) {
        const int r = red(c) + dr, g = green(c) + dg, b = blue(c) + db;
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) outside = true;
        return rgb(r & 0xFF, g & 0xFF, b & 0xFF);
    }
    // One 5-6-5 step in a random channel, or none.
    uint32_t jitter(uint32_t c) {
        switch (pick(6)) {
        case 0:
            return offset(c, 8, 0, 0);
        case 1:
            return offset(c, -8, 0, 0);
        case 2:
            return offset(c, 0, 0, 8);
        case 3:
            return offset(c, 0, 0, -8);
        case 4:
            return offset(c, 0, 4, 0);
        default:
            return c;
        }
    }
    // Close to the centre: a grey shift of at most 40 and a jitter.
    uint32_t similar(uint32_t centre) {
        const int s = (pick(11) - 5) * 8;
        return jitter(offset(centre, s, s, s));
    }
    // Differing edges sit on two lines far from the centre in opposite chroma
    // directions, three points each, 40 grey levels apart: neighbouring points
    // count as the same colour, points two apart and points of different lines
    // as different.
    uint32_t linePoint(uint32_t centre, int line, int k) {
        const int c = line == 0 ? 64 : -64, s = 40 * k;
        return offset(centre, c + s, s, -c + s);
    }

    bool attemptTile(int pattern, int outcome, Tile &tile) {
        tile.pattern = pattern;
        outside = false; // set when a colour would leave the channel range
        const uint32_t centre = rgb(112 + 8 * pick(4), 104 + 4 * pick(12), 112 + 8 * pick(4));
        tile.w[5] = centre;
        // the differing edges: a line and a point each, meeting every pair's outcome
        std::vector<int> edges;
        for (int w : {2, 4, 6, 8})
            if (differs(pattern, w)) edges.push_back(w);
        std::vector<std::vector<int>> fits;
        int choice[10] = {};
        const int options = 6, combos = int(std::pow(options, edges.size()));
        for (int combo = 0; combo < combos; ++combo) {
            int rest = combo;
            for (int w : edges)
                choice[w] = rest % options, rest /= options;
            bool ok = true;
            for (int i = 0; i < 4 && ok; ++i) {
                const int a = edgePairs[i][0], b = edgePairs[i][1];
                if (!differs(pattern, a) || !differs(pattern, b)) continue;
                const int la = choice[a] / 3, lb = choice[b] / 3, ka = choice[a] % 3, kb = choice[b] % 3;
                const bool apart = la != lb || std::abs(ka - kb) > 1;
                ok = apart == bool((outcome >> i) & 1);
            }
            if (ok) {
                std::vector<int> fit;
                for (int w : edges)
                    fit.push_back(choice[w]);
                fits.push_back(fit);
            }
        }
        if (fits.empty()) return false;
        const std::vector<int> &fit = fits[size_t(pick(int(fits.size())))];
        for (size_t i = 0; i < edges.size(); ++i)
            tile.w[edges[i]] = jitter(linePoint(centre, fit[i] / 3, fit[i] % 3 - 1));
        for (int bit = 0; bit < 8; ++bit) {
            const int w = neighbourOfBit[bit];
            if (w == 2 || w == 4 || w == 6 || w == 8) {
                if (!differs(pattern, w)) tile.w[w] = similar(centre);
            } else {
                tile.w[w] =
                    differs(pattern, w) ? jitter(linePoint(centre, pick(2), pick(3) - 1)) : similar(centre);
            }
        }
        if (outside) return false;
        // every neighbour clearly on its side of the key, and every pair of differing
        // edges (the pairs the rules test) clearly as wanted
        for (int bit = 0; bit < 8; ++bit) {
            const int w = neighbourOfBit[bit];
            if (relation(tile.w[w], centre) != (differs(pattern, w) ? Different : Same)) return false;
        }
        for (int i = 0; i < 4; ++i) {
            const int a = edgePairs[i][0], b = edgePairs[i][1];
            if (differs(pattern, a) && differs(pattern, b) &&
                relation(tile.w[a], tile.w[b]) != (((outcome >> i) & 1) ? Different : Same))
                return false;
        }
        return true;
    }

    std::mt19937 rng;
    bool outside = false;
};

// The filter's magnification of a width x height ARGB picture (the words'
// little-endian bytes are its BGRA pixels).
bool runFilter(int scale, const std::vector<uint32_t> &picture, int width, int height,
               std::vector<uint32_t> &out, std::string &why) {
    const std::string in = "hqx_filter_in.raw", result = "hqx_filter_out.raw";
    {
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char *>(picture.data()), std::streamsize(picture.size() * 4));
        if (!f) {
            why = "cannot write " + in;
            return false;
        }
    }
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s " << width << "x" << height << " -i "
        << in << " -vf hqx=n=" << scale << " -f rawvideo -pix_fmt bgra " << result;
    if (std::system(cmd.str().c_str()) != 0) {
        why =
            "ffmpeg did not run (the Debian package ffmpeg, installed by scripts/install-deps): " + cmd.str();
        return false;
    }
    out.assign(size_t(width) * scale * size_t(height) * scale, 0);
    std::ifstream f(result, std::ios::binary);
    f.read(reinterpret_cast<char *>(out.data()), std::streamsize(out.size() * 4));
    if (f.gcount() != std::streamsize(out.size() * 4)) {
        why = "ffmpeg gave a picture of another size";
        return false;
    }
    return true;
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

TEST(HqxFilter, EveryPatternAgreesWithFfmpeg) {
    const uint32_t one = 1;
    ASSERT_EQ(*reinterpret_cast<const uint8_t *>(&one), 1) << "pixel words are written as BGRA bytes";
    TileMaker maker(20240);
    std::vector<Tile> tiles;
    for (int pattern = 0; pattern < 256; ++pattern) {
        // the pairs whose outcome matters: both edges differ from the centre
        std::vector<int> pairs;
        for (int i = 0; i < 4; ++i)
            if (differs(pattern, edgePairs[i][0]) && differs(pattern, edgePairs[i][1])) pairs.push_back(i);
        bool seen[4][2] = {};
        for (int combo = 0; combo < (1 << pairs.size()); ++combo) {
            int outcome = 0;
            for (size_t k = 0; k < pairs.size(); ++k)
                if ((combo >> k) & 1) outcome |= 1 << pairs[k];
            for (int trial = 0; trial < 3; ++trial) {
                Tile tile;
                if (!maker.make(pattern, outcome, tile)) break;
                tiles.push_back(tile);
                for (int i : pairs)
                    seen[i][(outcome >> i) & 1] = true;
            }
        }
        ASSERT_TRUE(!tiles.empty() && tiles.back().pattern == pattern) << "pattern " << pattern;
        for (int i : pairs)
            ASSERT_TRUE(seen[i][0] && seen[i][1])
                << "pattern " << pattern << ": both outcomes of the test of w" << edgePairs[i][0] << " and w"
                << edgePairs[i][1];
    }

    const int across = 64, width = across * 3, height = int((tiles.size() + across - 1) / across) * 3;
    std::vector<uint32_t> picture(size_t(width) * height, 0xFF000000u);
    std::mt19937 alphas(7);
    for (size_t i = 0; i < tiles.size(); ++i)
        for (int w = 1; w <= 9; ++w) {
            const int x = int(i % across) * 3 + (w - 1) % 3, y = int(i / across) * 3 + (w - 1) / 3;
            picture[size_t(y) * width + x] = (tiles[i].w[w] & 0xFFFFFFu) | ((alphas() & 0xFFu) << 24);
        }
    for (int i = 0; i < int(tiles.size()); ++i) {
        // the tile makes the pattern it stands for under our key
        const int x = (i % across) * 3 + 1, y = (i / across) * 3 + 1;
        int pattern = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int w = neighbourOfBit[bit];
            const uint32_t n = picture[size_t(y + (w - 1) / 3 - 1) * width + x + (w - 1) % 3 - 1];
            if (hqxDiff(picture[size_t(y) * width + x], n)) pattern |= 1 << bit;
        }
        ASSERT_EQ(pattern, tiles[size_t(i)].pattern);
    }

    using Magnifier = void (*)(const uint32_t *, uint32_t *, int, int, int);
    const Magnifier magnifiers[3] = {hq2x, hq3x, hq4x};
    for (int scale = 2; scale <= 4; ++scale) {
        SCOPED_TRACE(std::to_string(scale) + "x");
        std::vector<uint32_t> filtered;
        std::string why;
        ASSERT_TRUE(runFilter(scale, picture, width, height, filtered, why)) << why;
        std::vector<uint32_t> ours(filtered.size(), 0);
        magnifiers[scale - 2](picture.data(), ours.data(), width, height, width * scale * 4);
        const int line = width * scale;
        int mismatches = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const int x = int(i % across) * 3 + 1, y = int(i / across) * 3 + 1;
            for (int r = 0; r < scale; ++r)
                for (int c = 0; c < scale; ++c) {
                    const size_t at = size_t(y * scale + r) * size_t(line) + size_t(x * scale + c);
                    if (ours[at] == filtered[at]) continue;
                    if (++mismatches > 10) continue;
                    std::string around;
                    for (int w = 1; w <= 9; ++w)
                        around += " w" + std::to_string(w) + " " +
                                  hex(picture[size_t(y + (w - 1) / 3 - 1) * width + x + (w - 1) % 3 - 1]);
                    ADD_FAILURE() << "pattern " << tiles[i].pattern << " pixel " << r << c << ": ffmpeg "
                                  << hex(filtered[at]) << ", ours " << hex(ours[at]) << "; neighbours"
                                  << around;
                }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
