// Material files into Materials.
#include "engine/render/material.h"

#include <cmath>
#include <filesystem>

#include "engine/data/raw_value.h"
#include "engine/render/render_errors.h"

namespace furrow {

namespace {

// Turns a material's JSON into a Material, leaving the default in place of a value it cannot use.
// loadMaterialFile reads the file and passes the parsed root to parseMaterial, which runs one
// MaterialReader over a default Material. The reader holds that Material by reference and writes
// values straight into it as it walks the root's members. A bad value neither throws nor stops the
// walk; only the first problem lands in errorCode and errorMessage. Whether the texture exists is
// checked last, in loadMaterialFile, because parsing alone has no assets folder to look in.
class MaterialReader {
public:
    MaterialReader(Material& m, std::string display) : m_(m), file_(std::move(display)) {}

    void read(const RawValue& root) {
        if (!root.isObject()) return fail("", "expects an object, got " + root.describe());
        const RawValue* format = root.member("format");
        // A wrong format is recorded but does not return, so the keys below still take effect.
        // Being first, it also hides later problems.
        if (!format || !format->isString() || format->text != kMaterialFormat)
            fail("/format", std::string("expects \"") + kMaterialFormat + "\", got " +
                                (format ? format->describe() : "nothing"));
        for (const auto& [key, value] : root.members) readKey(key, value);
    }

private:
    void fail(const std::string& pointer, const std::string& what) {
        if (!m_.errorCode.empty()) return;  // the first problem is the one reported
        m_.errorCode = render_errc::kBadMaterial;
        m_.errorMessage = file_ + ": " + (pointer.empty() ? "" : pointer + ": ") + what;
    }

    // `count` finite numbers (or, with `orThree`, three of them and a fourth of 1).
    bool numbers(const RawValue& v, std::size_t count, float* out, const std::string& key,
                 bool orThree = false) {
        bool sized = v.isArray() && (v.items.size() == count || (orThree && v.items.size() == 3));
        bool shaped = sized;
        for (std::size_t i = 0; shaped && i < v.items.size(); ++i)
            shaped = v.items[i].isNumber() && std::isfinite(v.items[i].number());
        if (!shaped) {
            fail("/" + key, "expects " + std::to_string(count) + " numbers, got " + v.describe());
            return false;
        }
        // Set before the copy so that a three-number colour gets its fourth: [0.2, 0.4, 0.6]
        // becomes (0.2, 0.4, 0.6, 1). A full array overwrites it.
        out[count - 1] = 1.0f;
        for (std::size_t i = 0; i < v.items.size(); ++i)
            out[i] = static_cast<float>(v.items[i].number());
        return true;
    }

    void colour(const RawValue& v, glm::vec4& out, const std::string& key) {
        float c[4];
        // c is uninitialised when numbers() fails, so it may be copied only on success; otherwise
        // out keeps its default.
        if (numbers(v, 4, c, key, true)) out = {c[0], c[1], c[2], c[3]};
    }

    void readKey(const std::string& key, const RawValue& v) {
        float xy[2];
        // read() has already checked this key; without the return it would be reported as unknown.
        if (key == "format") return;
        if (key == "shader") {
            if (v.isString() && (v.text == "lit" || v.text == "unlit" || v.text == "sky"))
                m_.shader = v.text;
            else
                fail("/shader", "expects \"lit\", \"unlit\" or \"sky\", got " + v.describe());
        } else if (key == "color") {
            colour(v, m_.color, key);
        } else if (key == "horizonColor") {
            colour(v, m_.horizonColor, key);
        } else if (key == "texture") {
            if (v.isString())
                m_.texture = v.text;
            else
                fail("/texture", "expects an image path, got " + v.describe());
        } else if (key == "textureOffset") {
            if (numbers(v, 2, xy, key)) m_.textureOffset = {xy[0], xy[1]};
        } else if (key == "textureScale") {
            if (numbers(v, 2, xy, key)) m_.textureScale = {xy[0], xy[1]};
        } else if (key == "transparent") {
            if (v.isBool())
                m_.transparent = v.boolean;
            else
                fail("/transparent", "expects true or false, got " + v.describe());
        } else {
            fail("/" + key, "unknown key \"" + key + "\"");
        }
    }

    Material& m_;
    std::string file_;
};

}  // namespace

Material parseMaterial(const RawValue& json, const std::string& display) {
    Material m;
    MaterialReader(m, display).read(json);
    return m;
}

Material loadMaterialFile(const std::string& fullPath, const std::string& display,
                          const std::string& assetsDir) {
    RawValue json;
    Diagnostic error;
    Diagnostics warnings;
    if (!readJsonFile(fullPath, display, json, error, warnings)) {
        Material m;
        // Both failures return a default Material; the code tells a file that could not be read
        // from one whose contents are bad.
        m.errorCode = error.code == data_errc::kUnreadable ? render_errc::kMissingFile
                                                           : render_errc::kBadMaterial;
        m.errorMessage = error.text();
        return m;
    }
    Material m = parseMaterial(json, display);
    std::error_code ec;
    // A material that already has an error skips this check and keeps its first message. With ec,
    // exists() does not throw; a file system error counts as a missing image.
    if (!m.texture.empty() && m.ok() &&
        !std::filesystem::exists(std::filesystem::path(assetsDir) / m.texture, ec)) {
        m.errorCode = render_errc::kMissingFile;
        m.errorMessage = display + ": /texture: image \"" + m.texture +
                         "\" does not exist under assets/ (drawn untextured)";
        // The other values read from the file stay, so it draws in its own colour although ok() is
        // now false.
        m.texture.clear();
    }
    return m;
}

}  // namespace furrow
