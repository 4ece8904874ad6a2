// Fonts with damaged tables: each is refused whole at load, naming the file, before text layout or
// the glyph renderer could follow a bad offset.
#include "engine/ui/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace furrow {
namespace {

using Bytes = std::string;

// Font files are big-endian. Each byte passes through uint8_t first, because a signed char of 0xff
// would otherwise widen to 0xffffffff and swamp the other bytes. The caller must pass an offset
// with four bytes left.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}
// Overwrites in place, so the file keeps its length and every offset already looked up stays
// valid.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xff);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v >> 16));
    put16(b, at + 2, static_cast<std::uint16_t>(v & 0xffff));
}

// Where each table of a single font file starts.
std::map<std::string, std::size_t> tables(const Bytes& b) {
    std::map<std::string, std::size_t> out;
    // The table count is at byte 4 and the 16-byte records start at byte 12, each with its tag
    // first and its file offset 8 bytes in. Record 1 thus starts at 28 and its offset is read at
    // 36.
    for (std::size_t i = 0; i < u16(b, 4); ++i)
        out[b.substr(12 + 16 * i, 4)] = u32(b, 12 + 16 * i + 8);
    return out;
}

// Points every character map record at the first format 4 subtable, so that is the one read;
// its offset in the file.
std::size_t useFormat4(Bytes& b) {
    // Subtable offsets count from the start of the cmap table, not of the file, hence the added
    // cmap on each read and on return.
    std::size_t cmap = tables(b).at("cmap");
    std::uint32_t format4 = 0;
    for (std::size_t i = 0; i < u16(b, cmap + 2); ++i) {
        std::uint32_t off = u32(b, cmap + 4 + 8 * i + 4);
        if (!format4 && u16(b, cmap + off) == 4) format4 = off;
    }
    for (std::size_t i = 0; i < u16(b, cmap + 2); ++i) put32(b, cmap + 4 + 8 * i + 4, format4);
    return cmap + format4;
}

std::uint32_t glyphOffset(const Bytes& b, std::uint32_t glyph) {
    auto t = tables(b);
    // The field at head + 50 picks the width of the location entries. Short entries hold half the
    // offset, so a stored 0x0123 means 0x0246. The result counts from the start of the glyf table.
    bool longOffsets = u16(b, t.at("head") + 50) == 1;
    std::size_t loca = t.at("loca");
    return longOffsets ? u32(b, loca + 4 * glyph) : 2u * u16(b, loca + 2 * glyph);
}

// The file offset of the first glyph whose outline has the given kind (composite or simple).
std::size_t firstGlyph(const Bytes& b, bool composite) {
    auto t = tables(b);
    std::uint16_t glyphs = u16(b, t.at("maxp") + 4);
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        std::uint32_t at = glyphOffset(b, g);
        // Two equal neighbouring offsets mean a glyph with no outline, whose contour count would
        // really belong to the next glyph. Reading entry g + 1 is fine for the last glyph, as the
        // table has one entry more than there are glyphs.
        if (glyphOffset(b, g + 1) == at) continue;
        auto contours = static_cast<std::int16_t>(u16(b, t.at("glyf") + at));
        // A negative contour count marks a composite glyph.
        if ((contours < 0) == composite) return t.at("glyf") + at;
    }
    return 0;
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
};

// GoogleTest finds this by overload and prints the name instead of the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// Each name becomes part of a test name and of a file name, so it must be unique and use only
// letters and digits.
const Damage kDamages[] = {
    {"CharacterMapRecordPastTheEnd",
     [](Bytes& b) {
         std::size_t cmap = tables(b).at("cmap");
         // Every record is changed, so the damage is met whichever one the loader picks.
         for (std::size_t i = 0; i < u16(b, cmap + 2); ++i)
             put32(b, cmap + 4 + 8 * i + 4, 0x7ffffff0u);
     }},
    {"CharacterMapRangeOffsetOutside",
     [](Bytes& b) {
         std::size_t map = useFormat4(b);
         // The field holds twice the segment count. The range offsets follow the 14-byte header,
         // three arrays of two bytes per segment and two bytes of padding: with 3 segments they
         // start at 16 + 18 = 34. The loop leaves the last segment alone.
         std::uint16_t segments = u16(b, map + 6) / 2;
         for (std::uint16_t i = 0; i + 1 < segments; ++i)
             put16(b, map + 16 + 6 * segments + 2 * i, 0xfffe);
     }},
    {"CharacterMapSearchPastItsSegments", [](Bytes& b) { put16(b, useFormat4(b) + 12, 0xfffe); }},
    {"CharacterMapOfAFormatNotRead", [](Bytes& b) { put16(b, useFormat4(b), 2); }},
    {"CharacterMapGroupsPastTheEnd",
     [](Bytes& b) {
         std::size_t cmap = tables(b).at("cmap");
         std::size_t records = u16(b, cmap + 2);
         std::uint32_t last = u32(b, cmap + 4 + 8 * (records - 1) + 4);
         // A failed assertion leaves only this lambda; the bytes are then unchanged, and the test
         // stops at its own check for that.
         ASSERT_EQ(u16(b, cmap + last), 12) << "the chosen map of the default font is format 12";
         put32(b, cmap + last + 12, 0x10000000u);
     }},
    {"GlyphLocationPastTheOutlines",
     [](Bytes& b) {
         auto t = tables(b);
         std::uint16_t glyphs = u16(b, t.at("maxp") + 4);
         // The entry after the last glyph marks where that glyph's outline ends. The step of 4
         // relies on long offsets.
         put32(b, t.at("loca") + 4 * glyphs, 0x7fffffffu);
     }},
    {"MoreMetricsThanGlyphs",
     [](Bytes& b) {
         auto t = tables(b);
         // Glyphs beyond the metrics count share the last advance, so the count may not exceed the
         // number of glyphs.
         put16(b, t.at("hhea") + 34, static_cast<std::uint16_t>(u16(b, t.at("maxp") + 4) + 100));
     }},
    {"OutlineInstructionsPastTheGlyph",
     [](Bytes& b) {
         std::size_t g = firstGlyph(b, false);
         auto contours = u16(b, g);
         // The instruction length follows the 10-byte glyph header and one 2-byte end point per
         // contour, so with 2 contours it sits at g + 14.
         put16(b, g + 10 + 2 * contours, 0xffff);
     }},
    {"CompositeGlyphContainingItself",
     [](Bytes& b) {
         std::size_t g = firstGlyph(b, true);
         auto t = tables(b);
         std::uint16_t glyphs = u16(b, t.at("maxp") + 4);
         // Turns the file offset back into a glyph index. An empty glyph just before shares the
         // offset, but the loop runs on and the later, real index overwrites it. The first
         // component's index sits at g + 12, after the header and 2 bytes of flags.
         for (std::uint32_t i = 0; i < glyphs; ++i)
             if (t.at("glyf") + glyphOffset(b, i) == g)
                 put16(b, g + 12, static_cast<std::uint16_t>(i));
     }},
    {"CompositeGlyphOfAGlyphItLacks", [](Bytes& b) { put16(b, firstGlyph(b, true) + 12, 0xfff0); }},
    {"KerningLookupPastTheEnd",
     [](Bytes& b) {
         std::size_t gpos = tables(b).at("GPOS");
         // Lookup offsets count from the lookup list, which itself is placed relative to GPOS.
         std::size_t list = gpos + u16(b, gpos + 8);
         for (std::size_t i = 0; i < u16(b, list); ++i) put16(b, list + 2 + 2 * i, 0xfff0);
     }},
    {"UnitsPerEmOfZero", [](Bytes& b) { put16(b, tables(b).at("head") + 18, 0); }},
};

class DamagedFontTest : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override {
        std::ifstream in(defaultFontPath(), std::ios::binary);
        original_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A default font that could not be opened leaves original_ empty and stops the test here,
        // before any damage reads from it.
        ASSERT_GT(original_.size(), 1000u);
        path_ = (std::filesystem::path(::testing::TempDir()) /
                 (std::string("damaged-") + GetParam().name + ".ttf"))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(path_); }

    Bytes original_;
    std::string path_;
};

TEST_P(DamagedFontTest, IsRefusedAtLoadNamingTheFile) {
    Bytes bytes = original_;
    GetParam().apply(bytes);
    // Damage that changed nothing would leave a good font, and the refusal below would be tested
    // on the wrong input.
    ASSERT_NE(bytes, original_);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Font::load reads it.
    std::ofstream(path_, std::ios::binary) << bytes;
    std::string error;
    std::shared_ptr<Font> font = Font::load(path_, &error);
    EXPECT_EQ(font, nullptr);
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    // A refused font ends the test; the loop runs only when the load wrongly succeeded, to show
    // what the damage does in use.
    if (!font) return;
    // What text layout asks of a font it accepted.
    for (char32_t c = 0; c < 0x3000; ++c) {
        int g = font->glyphIndex(c);
        font->glyph(g);
        font->kerning(g, font->glyphIndex(U'A'));
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedFontTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontLoad, TheDefaultFontPassesTheFullCheckAndNamesOnlyGlyphsItHas) {
    std::string error;
    std::shared_ptr<Font> font = Font::load(defaultFontPath(), &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_GT(font->glyphCount(), 1000);
    EXPECT_NE(font->glyphIndex(U'A'), 0);
    // This lies far above the last Unicode code point, 0x10ffff, and must give glyph 0.
    EXPECT_EQ(font->glyphIndex(char32_t{0x7fffffff}), 0);
    // An index the font lacks reads as the missing glyph, not past the metrics.
    EXPECT_EQ(font->glyph(font->glyphCount() + 5).advance, font->glyph(0).advance);
    EXPECT_EQ(font->glyph(-3).advance, font->glyph(0).advance);
}

}  // namespace
}  // namespace furrow
