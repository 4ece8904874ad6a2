// Formatting of data diagnostics and of file names in them.
#include "engine/data/diagnostic.h"

#include <cstdio>
#include <filesystem>

namespace furrow {

// Turns a problem record into one printable line. Diagnostic::text() joins file, position,
// pointer, object path, message and code, then sends the whole line through printable(), which
// copies bytes but swaps control characters and text-moving marks for visible escapes.
// displayPath() makes the short file name that goes into such a record.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        char buf[16];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // C1 controls (U+0080..U+009F): some terminals take U+009B as an escape sequence.
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(text[++i]));
            out += buf;
        } else if (c == 0xe2 && i + 2 < text.size()) {
            auto b1 = static_cast<unsigned char>(text[i + 1]);
            auto b2 = static_cast<unsigned char>(text[i + 2]);
            // Decodes a three-byte UTF-8 sequence: E2 80 A8 gives 0x2000 | 0 | 0x28 = U+2028.
            unsigned cp = ((c & 0x0fu) << 12) | ((b1 & 0x3fu) << 6) | (b2 & 0x3fu);
            // Line and paragraph separators, and the marks that reorder text on the screen.
            bool invisible = (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069) ||
                             cp == 0x200e || cp == 0x200f;
            // The masks above drop the top bits, so E2 followed by "@(" would also come out as
            // 0x2028; testing for real continuation bytes keeps those two characters from being
            // swallowed.
            if (invisible && (b1 & 0xc0) == 0x80 && (b2 & 0xc0) == 0x80) {
                std::snprintf(buf, sizeof buf, "\\u%04x", cp);
                out += buf;
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Diagnostic::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
    out += ":";
    if (!pointer.empty()) out += " " + pointer;
    if (!objectPath.empty()) out += " (\"" + objectPath + "\")";
    // This colon closes the location, so it appears only if there was one: "file: /tags/2: message
    // [code]", but "file: message [code]" without.
    if (!pointer.empty() || !objectPath.empty()) out += ":";
    out += " " + message + " [" + code + "]";
    return printable(out);
}

std::string displayPath(const std::string& path, const std::string& assetsDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both paths are made absolute and resolved the same way, so different spellings of one folder
    // still compare as equal.
    fs::path root = fs::weakly_canonical(fs::absolute(assetsDir, ec), ec);
    fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (root.empty() || file.empty()) return path;
    fs::path rel = file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return path;
    // For assets folder "game/assets" and file "game/assets/scenes/a.json" this joins "assets" and
    // "scenes/a.json", with forward slashes on every platform.
    return (root.filename() / rel).generic_string();
}

}  // namespace furrow
