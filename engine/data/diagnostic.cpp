// Formatting of data diagnostics and of file names in them.
#include "engine/data/diagnostic.h"

#include <filesystem>

namespace furrow {

std::string Diagnostic::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
    out += ":";
    if (!pointer.empty()) out += " " + pointer;
    if (!objectPath.empty()) out += " (\"" + objectPath + "\")";
    if (!pointer.empty() || !objectPath.empty()) out += ":";
    out += " " + message + " [" + code + "]";
    return out;
}

std::string displayPath(const std::string& path, const std::string& assetsDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::absolute(assetsDir, ec), ec);
    fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (root.empty() || file.empty()) return path;
    fs::path rel = file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return path;
    return (root.filename() / rel).generic_string();
}

}  // namespace furrow
