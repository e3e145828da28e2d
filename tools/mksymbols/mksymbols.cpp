// Writes the mark-symbol bitmap: an 8-bit palette BMP, a strip of 16 x 16 glyphs.
// Glyph s is the column at x = 17 s; row 0 (y 0..15) is the mask (palette index 0,
// black, where the glyph is; 255, white, elsewhere); the row at y = 17 c holds the glyph
// for colour code c (1..6) in that code's palette entry on black, with details in the
// chart white (entry 248). Usage: mksymbols <output.bmp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

constexpr int kColumns = 61;  // symbols 0..60
constexpr int kRows = 7;      // mask + colour codes 1..6
constexpr int kCell = 17;
constexpr int kGlyph = 16;
constexpr int kWidth = kColumns * kCell;
constexpr int kHeight = kRows * kCell;
constexpr std::uint8_t kBlack = 0, kWhite = 255, kChartWhite = 248;
// Palette entry of colour codes 1..6.
constexpr std::uint8_t kCodeEntry[7] = {0, 249, 252, 250, 245, 253, 254};

// 0 empty, 1 body, 2 detail (chart white).
using Glyph = std::vector<std::uint8_t>;

Glyph MakeGlyph(int s) {
    Glyph g(kGlyph * kGlyph, 0);
    auto set = [&](int x, int y, std::uint8_t v) {
        if (x >= 0 && x < kGlyph && y >= 0 && y < kGlyph) g[static_cast<std::size_t>(y * kGlyph + x)] = v;
    };
    const double c = 7.5;
    const int shape = s % 12;
    const bool filled = (s / 12) % 2 == 1;
    bool anyInside = false;
    for (int y = 0; y < kGlyph; ++y) {
        for (int x = 0; x < kGlyph; ++x) {
            const double dx = x - c, dy = y - c;
            const double r = std::hypot(dx, dy);
            bool edge = false, inside = false;
            switch (shape) {
                case 0:
                    edge = std::fabs(r - 6.5) < 0.8;
                    inside = r < 6;
                    break;  // circle
                case 1:
                    edge = std::max(std::fabs(dx), std::fabs(dy)) > 5.6 && std::max(std::fabs(dx), std::fabs(dy)) < 7;
                    inside = !edge && std::max(std::fabs(dx), std::fabs(dy)) <= 5.6;
                    break;  // square
                case 2:
                    edge = std::fabs(std::fabs(dx) + std::fabs(dy) - 7) < 0.8;
                    inside = std::fabs(dx) + std::fabs(dy) < 6.5;
                    break;  // diamond
                case 3:
                    inside = dy > -6 && dy < 6 && std::fabs(dx) < (dy + 6) * 0.6;
                    edge = inside && (dy > 4.5 || std::fabs(dx) > (dy + 6) * 0.6 - 1.2);
                    break;  // triangle
                case 4:
                    inside = dy > -6 && dy < 6 && std::fabs(dx) < (6 - dy) * 0.6;
                    edge = inside && (dy < -4.5 || std::fabs(dx) > (6 - dy) * 0.6 - 1.2);
                    break;  // triangle down
                case 5:
                    edge = std::fabs(dx) < 1 || std::fabs(dy) < 1;
                    break;  // cross
                case 6:
                    edge = std::fabs(dx - dy) < 1.2 || std::fabs(dx + dy) < 1.2;
                    break;  // diagonal cross
                case 7:
                    edge = (std::fabs(dx) < 1 && dy > -7 && dy < 5) || std::fabs(r - 4.5) < 0.7 * (dy > 0);
                    break;  // anchor-like
                case 8:
                    edge =
                        (x == 3 && y > 1) || (y >= 2 && y <= 7 && x >= 3 && x <= 12 && (y == 2 || y == 7 || x == 12));
                    inside = y > 2 && y < 7 && x > 3 && x < 12;
                    break;  // flag
                case 9:
                    edge = std::fabs(r - 6.5) < 0.8 || r < 2;
                    break;  // target ring
                case 10:
                    edge = std::max(std::fabs(dx), std::fabs(dy)) < 3;
                    break;  // handle
                default: {
                    const double a = std::atan2(dy, dx);
                    const double star = 3.5 + 3.0 * std::fabs(std::cos(2.5 * a));
                    edge = std::fabs(r - star) < 0.8;
                    inside = r < star - 0.8;
                    break;
                }
            }
            anyInside |= inside;
            if (edge)
                set(x, y, 1);
            else if (inside && filled)
                set(x, y, 1);
            else if (inside)
                set(x, y, 2);
        }
    }
    // Twelve shapes, each plain or filled, would repeat every 24 symbols, and the line
    // shapes have no inside to fill: each symbol gets a look of its own. A filled line
    // shape has thicker lines; the third and later dozens add a centre mark, a base line
    // or both, in the other value than the pixels they fall on.
    if (filled && !anyInside) {
        const Glyph thin = g;
        for (int y = 0; y < kGlyph; ++y)
            for (int x = 0; x < kGlyph; ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && nx < kGlyph && ny >= 0 && ny < kGlyph &&
                               thin[static_cast<std::size_t>(ny * kGlyph + nx)] == 1;
                    }
                if (near) set(x, y, 1);
            }
    }
    const int dozenPair = s / 24;  // 0, 1 or 2
    auto toggle = [&](int x, int y) {
        const std::uint8_t v = g[static_cast<std::size_t>(y * kGlyph + x)];
        set(x, y, v == 1 ? 2 : 1);
    };
    if (dozenPair == 1 || dozenPair == 2)
        for (int y = 6; y <= 9; ++y)
            for (int x = 6; x <= 9; ++x) toggle(x, y);
    if (dozenPair == 2)
        for (int x = 1; x <= 14; ++x) toggle(x, 15);
    return g;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksymbols <output.bmp>\n");
        return 2;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight), kBlack);
    auto at = [&](int x, int y) -> std::uint8_t& { return pixels[static_cast<std::size_t>(y * kWidth + x)]; };
    // Mask row: white everywhere except the glyphs.
    for (int y = 0; y < kGlyph; ++y)
        for (int x = 0; x < kWidth; ++x) at(x, y) = kWhite;
    for (int s = 0; s < kColumns; ++s) {
        const Glyph g = MakeGlyph(s);
        for (int y = 0; y < kGlyph; ++y) {
            for (int x = 0; x < kGlyph; ++x) {
                const std::uint8_t v = g[static_cast<std::size_t>(y * kGlyph + x)];
                if (v == 0) continue;
                at(s * kCell + x, y) = kBlack;
                for (int code = 1; code < kRows; ++code)
                    at(s * kCell + x, code * kCell + y) = v == 1 ? kCodeEntry[code] : kChartWhite;
            }
        }
    }

    // Palette: greys by default, then the entries the program rewrites at run time.
    std::uint8_t palette[256][3];
    for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = static_cast<std::uint8_t>(i);
    auto rgb = [&](int entry, int r, int g, int b) {
        palette[entry][0] = static_cast<std::uint8_t>(r);
        palette[entry][1] = static_cast<std::uint8_t>(g);
        palette[entry][2] = static_cast<std::uint8_t>(b);
    };
    rgb(0, 0, 0, 0);
    rgb(255, 255, 255, 255);
    rgb(249, 255, 0, 0);
    rgb(252, 0, 0, 255);
    rgb(250, 0, 192, 0);
    rgb(245, 255, 240, 0);
    rgb(253, 255, 0, 255);
    rgb(248, 255, 255, 255);
    rgb(254, 0, 0, 0);

    const int rowBytes = (kWidth + 3) / 4 * 4;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * kHeight);
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + imageSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, 40, 4);
    PutLe(out, kWidth, 4);
    PutLe(out, kHeight, 4);  // bottom-up
    PutLe(out, 1, 2);
    PutLe(out, 8, 2);
    PutLe(out, 0, 4);  // no compression
    PutLe(out, imageSize, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 256, 4);
    PutLe(out, 0, 4);
    for (const auto& entry : palette) {
        out.push_back(entry[2]);
        out.push_back(entry[1]);
        out.push_back(entry[0]);
        out.push_back(0);
    }
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) out.push_back(at(x, y));
        for (int pad = kWidth; pad < rowBytes; ++pad) out.push_back(0);
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "mksymbols: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
