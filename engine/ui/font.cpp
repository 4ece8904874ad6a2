/*
 * Loads a TrueType file and answers layout's questions about it: glyph index, advance, box,
 * kerning and line metrics, in font units until scaled. Font::load reads the whole file, checks
 * the table directory, walks the tables, and only then hands the bytes to stb_truetype; that order
 * matters because the library does no bounds checks of its own. The checks throw Malformed, which
 * load turns into an error text and a null result. The file bytes stay with the font, since the
 * library reads from them at each query. glyphIndex and glyph fill caches although they are const.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

namespace furrow {

namespace {

// Font files are big-endian. The read is unchecked, so the caller must know that four bytes exist
// at this position.
std::uint32_t readU32(const std::vector<unsigned char>& d, std::size_t at) {
    return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) |
           (std::uint32_t(d[at + 2]) << 8) | std::uint32_t(d[at + 3]);
}

// Every table the directory at `offset` lists lies inside the file. stb_truetype trusts these
// offsets, so a truncated or corrupt file is refused here instead of read out of bounds.
bool tablesInsideFile(const std::vector<unsigned char>& d, std::size_t offset) {
    // The directory is a 12-byte header, with the table count at byte 4, followed by 16-byte
    // records. Ten tables at offset 0 need 12 + 160 = 172 bytes.
    if (offset + 12 > d.size()) return false;
    std::size_t tables = (std::size_t(d[offset + 4]) << 8) | d[offset + 5];
    if (offset + 12 + tables * 16 > d.size()) return false;
    for (std::size_t i = 0; i < tables; ++i) {
        std::size_t entry = offset + 12 + i * 16;
        // Both are widened to 64 bits so that their sum cannot wrap: 0xFFFFFFF0 + 0x20 would come
        // out as 0x10 in 32 bits and pass.
        std::uint64_t start = readU32(d, entry + 8), length = readU32(d, entry + 12);
        if (start + length > d.size()) return false;
    }
    return true;
}

// ---- the full check ----
//
// stb_truetype follows the offsets and counts inside the tables without bounds checks, so every
// table it reads (for layout here, and for outlines in the renderer's glyph atlas) is walked
// first the way it will walk it, with every read checked. A font that fails is refused whole.

// Why a font cannot be used.
struct Malformed {
    // Ends up in parentheses inside load's message, so it is a phrase without a full stop.
    std::string why;
};

// A stretch of the file (a table, or a piece inside one up to that table's end); every read is
// checked against its end.
class Span {
public:
    // Does not check that the stretch lies in the file: findTable relies on tablesInsideFile
    // having passed, and from() and slice() only narrow a span. The byte vector must outlive the
    // span.
    Span(const std::vector<unsigned char>& d, std::uint64_t at, std::uint64_t size,
         std::string name)
        : d_(&d), at_(at), size_(size), name_(std::move(name)) {}

    // With n at 0 this checks the offset alone, and an offset exactly at the end is allowed.
    void need(std::uint64_t off, std::uint64_t n) const {
        if (off + n > size_) throw Malformed{"its " + name_ + " table points past its end"};
    }
    std::uint8_t u8(std::uint64_t off) const {
        need(off, 1);
        return (*d_)[at_ + off];
    }
    std::uint16_t u16(std::uint64_t off) const {
        need(off, 2);
        return static_cast<std::uint16_t>(((*d_)[at_ + off] << 8) | (*d_)[at_ + off + 1]);
    }
    std::int16_t s16(std::uint64_t off) const { return static_cast<std::int16_t>(u16(off)); }
    std::uint32_t u32(std::uint64_t off) const {
        need(off, 4);
        return readU32(*d_, at_ + off);
    }
    // From off to this span's end (a sub-table at an offset the file gives).
    Span from(std::uint64_t off) const {
        // Without this check an offset past the end would make size_ - off wrap to a huge size.
        need(off, 0);
        return Span(*d_, at_ + off, size_ - off, name_);
    }
    // n bytes from off.
    Span slice(std::uint64_t off, std::uint64_t n) const {
        need(off, n);
        return Span(*d_, at_ + off, n, name_);
    }
    std::uint64_t size() const { return size_; }

private:
    const std::vector<unsigned char>* d_;
    std::uint64_t at_, size_;
    std::string name_;
};

// Gives the first record with the tag, or nothing. It reads the directory unchecked, so
// tablesInsideFile must have accepted this offset first.
std::optional<Span> findTable(const std::vector<unsigned char>& d, std::size_t font,
                              const char* tag) {
    std::size_t tables = (std::size_t(d[font + 4]) << 8) | d[font + 5];
    for (std::size_t i = 0; i < tables; ++i) {
        std::size_t entry = font + 12 + i * 16;
        if (std::memcmp(&d[entry], tag, 4) == 0)
            return Span(d, readU32(d, entry + 8), readU32(d, entry + 12), tag);
    }
    return std::nullopt;
}

Span requireTable(const std::vector<unsigned char>& d, std::size_t font, const char* tag) {
    if (auto t = findTable(d, font, tag)) return *t;
    throw Malformed{std::string("it has no ") + tag + " table"};
}

// The character map subtable stb_truetype picks: the last Unicode one (Microsoft BMP or full
// repertoire, or any Unicode platform encoding).
void checkCharacterMap(const Span& cmap) {
    std::uint16_t tables = cmap.u16(2);
    std::optional<std::uint32_t> chosen;
    for (std::uint32_t i = 0; i < tables; ++i) {
        std::uint64_t record = 4 + 8ull * i;
        std::uint16_t platform = cmap.u16(record), encoding = cmap.u16(record + 2);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            chosen = cmap.u32(record + 4);
    }
    if (!chosen) throw Malformed{"it has no Unicode character map"};
    Span map = cmap.from(*chosen);
    std::uint16_t format = map.u16(0);
    if (format == 0) {
        // The length field counts the 6-byte header too: 262 means 256 one-byte entries. The
        // header is needed even if the field claims less.
        map.need(0, std::max<std::uint16_t>(map.u16(2), 6));
    } else if (format == 6) {
        // The glyph array starts at byte 10 with two bytes per entry, so a count of 100 needs
        // bytes 10 to 209.
        map.need(10, 2ull * map.u16(8));
    } else if (format == 4) {
        // The file stores this count doubled, as it does the search range and the range shift
        // below, hence the halving.
        std::uint32_t segments = map.u16(6) / 2u;
        if (segments == 0) throw Malformed{"its character map has no segments"};
        std::uint32_t searchRange = map.u16(8) >> 1, selector = map.u16(10);
        std::uint32_t rangeShift = map.u16(12) >> 1;
        const std::uint64_t ends = 14, starts = 16 + 2ull * segments, ranges = 16 + 6ull * segments;
        map.need(ends, 8ull * segments + 2);  // ends, a pad, starts, deltas, range offsets
        // The binary search steps through these fields; they must keep it inside the segments.
        std::uint64_t furthest = rangeShift;
        // Adds up the largest jumps the search can make. With 39 segments the halved fields are 32
        // and 7 and the selector is 5, giving 7 + 16 + 8 + 4 + 2 + 1 = 38, the last valid segment.
        // Beyond 17 halvings a 16-bit value is zero, so the cap loses nothing.
        for (std::uint32_t k = 0; k < selector && k < 17; ++k) furthest += (searchRange >>= 1);
        if (furthest >= segments)
            throw Malformed{"its character map's search fields run past its segments"};
        for (std::uint32_t i = 0; i < segments; ++i) {
            std::uint16_t rangeOffset = map.u16(ranges + 2ull * i);
            std::uint16_t start = map.u16(starts + 2ull * i), end = map.u16(ends + 2ull * i);
            // A non-zero range offset counts from its own field's position, so checking the entry
            // of the segment's last character covers the earlier ones. A zero offset means the
            // glyph comes from the delta alone, with no further read.
            if (rangeOffset != 0 && start <= end)
                map.need(ranges + 2ull * i + rangeOffset + 2ull * (end - start), 2);
        }
    } else if (format == 12 || format == 13) {
        // Groups are 12 bytes each from byte 16. The product is taken in 64 bits because the count
        // is a full 32-bit value.
        map.need(16, 12ull * map.u32(12));
    } else {
        throw Malformed{"its character map is of format " + std::to_string(format) +
                        ", which the game cannot read"};
    }
}

// One glyph's outline as the renderer will walk it; the glyphs a composite one is made of go
// into parts.
void checkGlyph(const Span& g, std::uint32_t numGlyphs, std::vector<std::uint16_t>& parts) {
    // Positive means a simple outline, zero nothing to draw, and negative a composite made of
    // other glyphs.
    std::int16_t contours = g.s16(0);
    g.need(0, 10);  // the glyph's box
    if (contours > 0) {
        std::uint64_t n = 0;
        std::vector<std::uint64_t> starts{0};
        for (int j = 0; j < contours; ++j) {
            std::uint64_t end = g.u16(10 + 2ull * j);
            // Here n is one past the previous contour's last point, so ends must strictly
            // increase. Ends 3 and 7 give starts 0 and 4 and leave n at 8 points.
            if (j > 0 && end < n) throw Malformed{"a glyph's contours end out of order"};
            n = end + 1;
            if (j + 1 < contours) starts.push_back(n);
        }
        // Skips the hinting instructions, whose length follows the contour ends. Two contours and
        // 30 instruction bytes put the flags at 12 + 4 + 30 = 46.
        std::uint64_t pos = 12 + 2ull * contours + g.u16(10 + 2ull * contours);
        std::vector<std::uint8_t> flags(n);
        std::uint8_t flag = 0, repeat = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (repeat == 0) {
                flag = g.u8(pos++);
                // Bit 8 says the next byte counts further points with the same flag: a count of 3
                // covers four points in all.
                if (flag & 8) repeat = g.u8(pos++);
            } else {
                --repeat;
            }
            flags[i] = flag;
        }
        // All x coordinates are stored before all y coordinates, so the flags are walked twice. A
        // short coordinate takes one byte, an unchanged one none, and any other two; for a short
        // one the second bit is only the sign, which is why shortBit is tested first.
        for (std::uint8_t shortBit : {std::uint8_t{2}, std::uint8_t{4}}) {
            std::uint8_t sameBit = shortBit == 2 ? 16 : 32;
            for (std::uint8_t f : flags) {
                std::uint64_t bytes = (f & shortBit) ? 1 : (f & sameBit) ? 0 : 2;
                g.need(pos, bytes);
                pos += bytes;
            }
        }
        // An outline that starts off the curve looks at its next point.
        for (std::uint64_t s : starts)
            if (s + 1 >= n && s < n && !(flags[s] & 1))
                throw Malformed{"a glyph's last outline starts off the curve on its last point"};
        return;
    }
    if (contours == 0) return;
    std::uint64_t pos = 10;
    std::uint16_t more = 0;
    do {
        std::uint16_t f = g.u16(pos);
        std::uint16_t part = g.u16(pos + 2);
        pos += 4;
        if (!(f & 2))
            throw Malformed{
                "a composite glyph places its parts by point numbers, "
                "which the game cannot draw"};
        pos += (f & 1) ? 4 : 2;
        std::uint64_t scale = (f & 8) ? 2 : (f & 0x40) ? 4 : (f & 0x80) ? 8 : 0;
        // The position has already moved past the placement values, so this looks back to cover
        // them together with the scale. Flags 0x43 mean two 16-bit offsets and two scale values, 4
        // + 4 = 8 bytes.
        g.need(pos - ((f & 1) ? 4 : 2), ((f & 1) ? 4 : 2) + scale);
        pos += scale;
        if (part >= numGlyphs) throw Malformed{"a composite glyph uses a glyph it does not have"};
        parts.push_back(part);
        // Each round moves at least six bytes forward, so a chain that never clears this bit ends
        // with a throw at the glyph's end.
        more = f & 0x20;
    } while (more);
}

// Composite glyphs nest a few levels at most; a loop would recurse for ever.
void checkComposites(const std::vector<std::vector<std::uint16_t>>& parts) {
    constexpr int kMaxNesting = 16;
    std::vector<int> depth(parts.size(), -1);  // -1: not yet; -2: being walked
    std::function<int(std::uint16_t)> walk = [&](std::uint16_t g) -> int {
        if (depth[g] == -2) throw Malformed{"a composite glyph contains itself"};
        // A part shared by many composites is walked once; later visits reuse its depth.
        if (depth[g] >= 0) return depth[g];
        depth[g] = -2;
        int deepest = 0;
        for (std::uint16_t p : parts[g]) deepest = std::max(deepest, walk(p) + 1);
        // A glyph without parts has depth 0 and a composite of such glyphs depth 1.
        if (deepest > kMaxNesting) throw Malformed{"composite glyphs nest too deep"};
        return depth[g] = deepest;
    };
    for (std::size_t g = 0; g < parts.size(); ++g)
        if (!parts[g].empty()) walk(static_cast<std::uint16_t>(g));
}

void checkOutlines(const Span& loca, const Span& glyf, bool longOffsets, std::uint32_t numGlyphs) {
    // Parts are collected for the whole font before nesting is checked, because a composite may
    // name a glyph that comes later.
    std::vector<std::vector<std::uint16_t>> parts(numGlyphs);
    auto offset = [&](std::uint32_t i) -> std::uint64_t {
        // The short format stores half the byte offset: an entry of 150 means byte 300.
        return longOffsets ? loca.u32(4ull * i) : 2ull * loca.u16(2ull * i);
    };
    std::uint64_t start = offset(0);
    for (std::uint32_t i = 0; i < numGlyphs; ++i) {
        // The location table has one entry more than there are glyphs, so the last glyph has an
        // end as well. Equal start and end mean an empty glyph, which has no data to check.
        std::uint64_t end = offset(i + 1);
        if (end < start) throw Malformed{"its glyph locations run backwards"};
        if (end > start) checkGlyph(glyf.slice(start, end - start), numGlyphs, parts[i]);
        start = end;
    }
    checkComposites(parts);
}

void checkKerning(const Span& kern) {
    // Only a first subtable that is horizontal and of format 0 is read for kerning; with any other
    // the table goes unused, so it need not be checked.
    if (kern.u16(2) < 1 || kern.u16(8) != 1) return;
    kern.need(18, 6ull * kern.u16(10));
}

void checkClassDefinition(const Span& c) {
    std::uint16_t format = c.u16(0);
    // Format 1 is a list of two-byte classes, one per glyph from a first glyph on; format 2 is a
    // list of six-byte glyph ranges.
    if (format == 1) c.need(6, 2ull * c.u16(4));
    if (format == 2) c.need(4, 6ull * c.u16(2));
}

// The pair adjustments stb_truetype reads for kerning.
void checkPairPositioning(const Span& gpos) {
    if (gpos.u16(0) != 1 || gpos.u16(2) != 0) return;
    Span list = gpos.from(gpos.u16(8));
    std::uint16_t lookups = list.u16(0);
    for (std::uint32_t i = 0; i < lookups; ++i) {
        Span lookup = list.from(list.u16(2 + 2ull * i));
        std::uint16_t type = lookup.u16(0), subtables = lookup.u16(4);
        // Type 2 holds pair adjustments; other lookups are not used for kerning.
        if (type != 2) continue;
        for (std::uint32_t k = 0; k < subtables; ++k) {
            Span table = lookup.from(lookup.u16(6 + 2ull * k));
            std::uint16_t format = table.u16(0);
            Span coverage = table.from(table.u16(2));
            std::int64_t lastIndex = -1;  // the largest coverage index it can give
            if (coverage.u16(0) == 1) {
                std::uint16_t count = coverage.u16(2);
                coverage.need(4, 2ull * count);
                lastIndex = static_cast<std::int64_t>(count) - 1;
            } else if (coverage.u16(0) == 2) {
                std::uint16_t ranges = coverage.u16(2);
                coverage.need(4, 6ull * ranges);
                for (std::uint32_t r = 0; r < ranges; ++r) {
                    std::int64_t from = coverage.u16(4 + 6ull * r), to = coverage.u16(6 + 6ull * r);
                    // A range gives its first glyph the stored index and counts up from there:
                    // glyphs 20 to 29 starting at index 5 reach 5 + 29 - 20 = 14.
                    if (from <= to)
                        lastIndex = std::max(lastIndex, coverage.u16(8 + 6ull * r) + to - from);
                }
            }
            if (lastIndex < 0 || (format != 1 && format != 2)) continue;
            // Accepts only pairs that adjust the first glyph's advance and nothing on the second.
            // That fixes the record sizes used below: four bytes per pair in format 1, two per
            // class pair in format 2.
            if (table.u16(4) != 4 || table.u16(6) != 0) continue;  // formats it skips
            if (format == 1) {
                std::uint16_t sets = table.u16(8);
                // The coverage index selects the pair set, so the largest index must be below the
                // number of sets.
                if (lastIndex >= sets)
                    throw Malformed{"its kerning covers more glyphs than it has pair sets"};
                for (std::uint32_t s = 0; s < sets; ++s) {
                    Span pairs = table.from(table.u16(10 + 2ull * s));
                    pairs.need(2, 4ull * pairs.u16(0));
                }
            } else {
                checkClassDefinition(table.from(table.u16(8)));
                checkClassDefinition(table.from(table.u16(10)));
                // One two-byte value for each combination of first and second class: 10 by 12
                // classes take 240 bytes from byte 16.
                table.need(16, 2ull * table.u16(12) * table.u16(14));
            }
        }
    }
}

// Walks every table the game reads; the number of glyphs on success.
std::uint32_t checkTables(const std::vector<unsigned char>& d, std::size_t font) {
    // Tested first so that a font with another kind of outline gets this explanation, not a
    // complaint about some other missing table.
    if (!findTable(d, font, "glyf"))
        throw Malformed{"it has no TrueType outlines (glyf table); only those are drawn"};
    Span head = requireTable(d, font, "head");
    std::uint16_t unitsPerEm = head.u16(18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
        throw Malformed{"its unitsPerEm is " + std::to_string(unitsPerEm) + " (16..16384)"};
    std::uint16_t locFormat = head.u16(50);
    if (locFormat > 1) throw Malformed{"its glyph locations are of an unknown format"};
    std::uint32_t numGlyphs = requireTable(d, font, "maxp").u16(4);
    if (numGlyphs == 0) throw Malformed{"it has no glyphs"};
    Span hhea = requireTable(d, font, "hhea");
    hhea.need(4, 6);
    std::uint32_t metrics = hhea.u16(34);
    if (metrics == 0 || metrics > numGlyphs)
        throw Malformed{"it has " + std::to_string(metrics) + " horizontal metrics for " +
                        std::to_string(numGlyphs) + " glyphs"};
    // Glyphs beyond the full metrics share the last advance and store only a two-byte bearing.
    // With 100 glyphs and 40 metrics that is 160 + 120 = 280 bytes.
    requireTable(d, font, "hmtx").need(0, 4ull * metrics + 2ull * (numGlyphs - metrics));
    Span loca = requireTable(d, font, "loca");
    loca.need(0, (numGlyphs + 1ull) * (locFormat ? 4 : 2));
    checkOutlines(loca, requireTable(d, font, "glyf"), locFormat == 1, numGlyphs);
    checkCharacterMap(requireTable(d, font, "cmap"));
    // Kerning comes from GPOS when the font has one, and the older kern table is then not
    // consulted, so only the table in use is checked.
    if (auto gpos = findTable(d, font, "GPOS")) {
        checkPairPositioning(*gpos);
    } else if (auto kern = findTable(d, font, "kern")) {
        checkKerning(*kern);
    }
    return numGlyphs;
}

}  // namespace

struct Font::Impl {
    // The library's info struct points into these bytes, so they must not be resized or replaced
    // once the font is initialised.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

// Returns null on any failure and, if error is given, fills it with the path and the reason; on
// success error is left untouched.
std::shared_ptr<Font> Font::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Font> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    // Opening at the end lets tellg() give the file size; the position goes back to the start
    // before reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail("cannot be opened");
    std::shared_ptr<Font> font(new Font());
    font->path_ = path;
    std::vector<unsigned char>& data = font->impl_->data;
    std::streamoff size = in.tellg();
    if (size < 0) return fail("cannot be read");
    data.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), size)) return fail("cannot be read");
    // The offset lookup below reads up to byte 15 when the file is a font collection, so shorter
    // files must be turned away first.
    if (data.size() < 16) return fail("is not a TrueType font (too short)");
    // Index 0 picks the first font of a collection; a negative result means the signature is not
    // recognised.
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !tablesInsideFile(data, static_cast<std::size_t>(offset)))
        return fail("is not a TrueType font (its tables run past the end of the file)");
    try {
        font->numGlyphs_ = static_cast<int>(checkTables(data, static_cast<std::size_t>(offset)));
    } catch (const Malformed& m) {
        return fail("is not a usable TrueType font (" + m.why + ")");
    }
    if (!stbtt_InitFont(&font->impl_->info, data.data(), offset))
        return fail("is not a TrueType font");
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font->impl_->info, &ascent, &descent, &gap);
    if (ascent <= descent) return fail("has no usable line metrics");
    font->ascent_ = static_cast<float>(ascent);
    font->descent_ = static_cast<float>(descent);
    font->lineGap_ = static_cast<float>(gap);
    return font;
}

// Multiplying font units by the result gives pixels: at 2048 units per em, size 32 gives 32 / 2048
// = 0.015625.
float Font::scaleForSize(float fontSize) const {
    return stbtt_ScaleForMappingEmToPixels(&impl_->info, fontSize);
}

// Failed lookups are cached too, as glyph 0, so a missing character is searched for only once.
int Font::glyphIndex(char32_t codepoint) const {
    auto it = indices_.find(codepoint);
    if (it != indices_.end()) return it->second;
    int index =
        codepoint <= 0x10FFFF ? stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) : 0;
    // A character map may name glyphs the font does not have: those draw as the missing glyph.
    if (index < 0 || index >= numGlyphs_) index = 0;
    indices_.emplace(codepoint, index);
    return index;
}

// The library does not check the upper bound of an index, so anything outside the font becomes
// glyph 0, the missing glyph.
int Font::usable(int index) const {
    return index >= 0 && index < numGlyphs_ ? index : 0;
}

const Font::Glyph& Font::glyph(int index) const {
    // Done before the cache lookup, so that bad indices share glyph 0's entry.
    index = usable(index);
    auto it = glyphs_.find(index);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A glyph without an outline, such as a space, skips this block and keeps Glyph's default box,
    // but its advance is already set.
    if (!stbtt_IsGlyphEmpty(&impl_->info, index) &&
        stbtt_GetGlyphBox(&impl_->info, index, &x0, &y0, &x1, &y1)) {
        g.empty = false;
        g.x0 = static_cast<float>(x0);
        g.y0 = static_cast<float>(y0);
        g.x1 = static_cast<float>(x1);
        g.y1 = static_cast<float>(y1);
    }
    return glyphs_.emplace(index, g).first->second;
}

// In font units, to be added to the left glyph's advance; negative values pull the pair together.
float Font::kerning(int left, int right) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, usable(left), usable(right)));
}

const char* defaultFontPath() {
    // A macro that must be defined as a string when this file is built.
    return FURROW_DEFAULT_FONT;
}

}  // namespace furrow
