// Writes the example's two inputs: a title screen (a 6912-byte Spectrum
// screen, drawn here: lettering, rings, a dithered ramp and colour bands, so
// that a wrong byte shows) and a level (tile maps, tables, text and a noisy
// part that does not pack).  Usage: gen-data TITLE.scr LEVEL.bin
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 5x7 capitals, one byte a row, bit 4 the leftmost pixel.
struct Glyph { char c; std::uint8_t rows[7]; };
const Glyph font[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'3', {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const std::uint8_t* glyph(char c) {
    for (const Glyph& g : font)
        if (g.c == c) return g.rows;
    return font[sizeof font / sizeof font[0] - 1].rows;
}

class Screen {
public:
    Screen() : bytes_(6912, 0) {}
    void plot(int x, int y) {
        if (x < 0 || x > 255 || y < 0 || y > 191) return;
        bytes_[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3)] |= 0x80 >> (x & 7);
    }
    void unplot(int x, int y) {
        if (x < 0 || x > 255 || y < 0 || y > 191) return;
        bytes_[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3)] &= ~(0x80 >> (x & 7));
    }
    void attr(int column, int row, std::uint8_t value) { bytes_[6144 + row * 32 + column] = value; }
    // Text at pixel (x, y), each font pixel a scale x scale block.
    void text(int x, int y, const std::string& s, int scale) {
        for (char c : s) {
            const std::uint8_t* rows = glyph(c);
            for (int r = 0; r < 7; ++r)
                for (int b = 0; b < 5; ++b)
                    if (rows[r] & (0x10 >> b))
                        for (int i = 0; i < scale * scale; ++i) plot(x + b * scale + i % scale, y + r * scale + i / scale);
            x += 6 * scale;
        }
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

enum Colour { black, blue, red, magenta, green, cyan, yellow, white };
std::uint8_t attribute(int ink, int paper, bool bright = false) { return static_cast<std::uint8_t>(ink | paper << 3 | (bright ? 64 : 0)); }

Bytes title_screen() {
    Screen s;
    // A frame one pixel in from the edge, with a tick every 8 pixels.
    for (int x = 1; x < 255; ++x) {
        s.plot(x, 1);
        s.plot(x, 190);
        if (x % 8 == 4) { s.plot(x, 2); s.plot(x, 189); }
    }
    for (int y = 1; y < 191; ++y) {
        s.plot(1, y);
        s.plot(254, y);
        if (y % 8 == 4) { s.plot(2, y); s.plot(253, y); }
    }
    // The name, five pixels to a font pixel, hatched by a diagonal cut
    // every fourth pixel, over a row of dots.
    const std::string name = "ZIRP";
    const int name_x = (256 - static_cast<int>(name.size()) * 30 + 5) / 2;
    s.text(name_x, 8, name, 5);
    for (int y = 8; y < 43; ++y)
        for (int x = name_x; x < name_x + 120; ++x)
            if ((x + y) % 4 == 0) s.unplot(x, y);
    for (int x = 8; x < 248; x += 3) s.plot(x, 45);
    // Rings around the middle, one pixel wide, every fourth radius.
    for (int y = 48; y < 144; ++y)
        for (int x = 80; x < 176; ++x) {
            const double r = std::hypot(x - 127.5, y - 95.5);
            if (r < 46 && static_cast<int>(r) % 4 == 0) s.plot(x, y);
        }
    // A dithered ramp (4x4 ordered dither) on each side of the rings.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 48; y < 144; ++y)
        for (int x = 8; x < 72; ++x) {
            if ((y - 48) * 16 / 96 > bayer[y & 3][x & 3]) s.plot(x, y);
            if ((x - 8) * 16 / 64 > bayer[y & 3][x & 3]) s.plot(x + 176, y);
        }
    s.text(20, 152, "MEGALZ HRUM3.5 HRUST1.X", 1);
    s.text(32, 168, "PACKED ON A PC. DEPACKED", 1);
    s.text(56, 178, "ON A SPECTRUM", 1);
    // Colours: the name in a bright rainbow on black, the rings in shades
    // that step every cell, the ramps in two inks, the text rows alternating.
    static const int rainbow[] = {red, yellow, green, cyan, blue, magenta};
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column) {
            std::uint8_t a = attribute(white, black);
            if (row < 6)
                a = attribute(rainbow[(column / 2 + row) % 6], black, true);
            else if (row < 18 && column >= 10 && column < 22)
                a = attribute(1 + (column + row) % 7, black, (column ^ row) & 1);
            else if (row < 18)
                a = attribute(column < 10 ? cyan : yellow, blue, row % 3 == 0);
            else
                a = attribute(row % 2 ? white : green, black, column % 4 == 0);
            s.attr(column, row, a);
        }
    return s.bytes();
}

Bytes level() {
    Bytes out;
    // A noisy table first (sound samples, say): it does not pack, so it
    // sets how far the packed file must reach past the end of the result.
    std::uint32_t seed = 0x2545F491;
    for (int i = 0; i < 768; ++i) {
        seed = seed * 1103515245 + 12345;
        out.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    // Four rooms of 32x20 tiles: walls, platforms, ladders, a few objects.
    for (int room = 0; room < 4; ++room)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 32; ++x) {
                std::uint8_t tile = 0;
                if (x == 0 || x == 31 || y == 0 || y == 19) tile = 1;
                else if (y % 5 == 4 && (x + room * 7) % 13 > 3) tile = 2;
                else if (x == 6 + room * 5 && y > 3) tile = 3;
                else if ((x * 7 + y * 3 + room) % 29 == 0) tile = static_cast<std::uint8_t>(4 + (x + room) % 5);
                out.push_back(tile);
            }
    // A sine table for movement.
    for (int i = 0; i < 512; ++i)
        out.push_back(static_cast<std::uint8_t>(std::lround(127.5 + 127.0 * std::sin(i * 3.14159265358979 / 128))));
    // The rooms' names and messages.
    static const char* const lines[] = {"THE CELLAR", "THE HALL", "THE TOWER", "THE ROOF", "YOU FOUND THE KEY",
                                        "THE DOOR IS LOCKED", "GAME OVER", "WELL DONE"};
    for (int round = 0; out.size() < 5120; ++round)
        for (const char* line : lines) {
            out.insert(out.end(), line, line + std::strlen(line));
            out.push_back(static_cast<std::uint8_t>(0x80 | round));
        }
    out.resize(5120);
    return out;
}

bool write(const char* name, const Bytes& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen-data TITLE.scr LEVEL.bin\n");
        return 2;
    }
    if (!write(argv[1], title_screen()) || !write(argv[2], level())) {
        std::perror("gen-data");
        return 1;
    }
    return 0;
}
