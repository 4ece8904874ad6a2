// The OBJ reader: one pass over the lines, vertices shared by their (position, uv, normal) triple.
#include "engine/render/obj_loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

namespace furrow {

namespace {

constexpr std::size_t kMaxVertices = 4'000'000;

struct ObjError {
    std::string what;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        s = trim(s);
        if (s.empty()) return out;
        std::size_t end = s.find_first_of(" \t");
        out.push_back(s.substr(0, end));
        if (end == std::string_view::npos) return out;
        s.remove_prefix(end);
    }
}

float number(std::string_view w) {
    float v = 0.0f;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v))
        throw ObjError{"\"" + std::string(w) + "\" is not a number"};
    return v;
}

// An OBJ index (1-based, or negative from the end) into a list of `count`; -1 when absent.
int index(std::string_view w, std::size_t count, const char* what) {
    if (w.empty()) return -1;
    long long v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || v == 0)
        throw ObjError{"\"" + std::string(w) + "\" is not a " + what + " index"};
    long long i = v > 0 ? v - 1 : static_cast<long long>(count) + v;
    if (i < 0 || i >= static_cast<long long>(count))
        throw ObjError{std::string(what) + " index " + std::string(w) + " out of range (" +
                       std::to_string(count) + " " + what + "s)"};
    return static_cast<int>(i);
}

class ObjReader {
public:
    void line(std::string_view text) {
        std::size_t hash = text.find('#');
        if (hash != std::string_view::npos) text = text.substr(0, hash);
        std::vector<std::string_view> w = words(text);
        if (w.empty()) return;
        std::string_view key = w[0];
        if (key == "v") return positions_.push_back(vec3(w, "position"));
        if (key == "vn") return normals_.push_back(vec3(w, "normal"));
        if (key == "vt") return uvs_.push_back(vec2(w));
        if (key == "f") return face(w);
        if (key == "usemtl") return startSubMesh(w.size() > 1 ? std::string(w[1]) : "");
        if (key == "s") return smoothingGroup(w);
        // mtllib, o, g, l, p and anything else: not ours to draw.
    }

    Mesh finish() {
        closeSubMesh();
        makeNormals();
        for (glm::vec3& n : mesh_.normals) {
            float len = glm::length(n);
            n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
        }
        mesh_.computeBounds();
        return std::move(mesh_);
    }

private:
    glm::vec3 vec3(const std::vector<std::string_view>& w, const char* what) {
        if (w.size() < 4) throw ObjError{std::string("a ") + what + " needs x, y and z"};
        // Right-handed file, left-handed engine: mirror x.
        return {-number(w[1]), number(w[2]), number(w[3])};
    }
    glm::vec2 vec2(const std::vector<std::string_view>& w) {
        if (w.size() < 3) throw ObjError{"a texture coordinate needs u and v"};
        return {number(w[1]), number(w[2])};
    }

    std::uint32_t corner(std::string_view text) {
        std::size_t s1 = text.find('/');
        std::string_view p = text.substr(0, s1);
        std::string_view t, n;
        if (s1 != std::string_view::npos) {
            std::string_view rest = text.substr(s1 + 1);
            std::size_t s2 = rest.find('/');
            t = rest.substr(0, s2);
            if (s2 != std::string_view::npos) n = rest.substr(s2 + 1);
        }
        int pi = index(p, positions_.size(), "position");
        if (pi < 0) throw ObjError{"a face corner without a position"};
        int ti = index(t, uvs_.size(), "uv");
        int ni = index(n, normals_.size(), "normal");
        // Corners without a normal share a vertex only within a smoothing group; outside one
        // ("s off") every face keeps its own corners, so its normal is the face's.
        int smooth = ni >= 0 ? 0 : (group_ != 0 ? group_ : -(faces_ + 1));
        auto key = std::make_tuple(pi, ti, ni, smooth);
        if (auto it = shared_.find(key); it != shared_.end()) return it->second;
        if (mesh_.positions.size() >= kMaxVertices) throw ObjError{"more than 4 million vertices"};
        mesh_.positions.push_back(positions_[static_cast<std::size_t>(pi)]);
        mesh_.uvs.push_back(ti >= 0 ? uvs_[static_cast<std::size_t>(ti)] : glm::vec2(0.0f));
        mesh_.normals.push_back(ni >= 0 ? normals_[static_cast<std::size_t>(ni)] : glm::vec3(0.0f));
        // Smooth normals gather per position and group, across uv seams.
        int slot = -1;
        if (ni < 0) {
            auto [it, added] = slots_.try_emplace({pi, smooth}, static_cast<int>(slots_.size()));
            if (added) around_.emplace_back(0.0f);
            slot = it->second;
        }
        slotOf_.push_back(slot);
        auto v = static_cast<std::uint32_t>(mesh_.positions.size() - 1);
        shared_.emplace(key, v);
        return v;
    }

    void face(const std::vector<std::string_view>& w) {
        if (w.size() < 4) throw ObjError{"a face needs at least 3 corners"};
        std::vector<std::uint32_t> c;
        for (std::size_t i = 1; i < w.size(); ++i) c.push_back(corner(w[i]));
        // Mirroring x already turned the file's counter-clockwise fronts into our clockwise ones.
        glm::vec3 normal(0.0f);
        const auto& p = mesh_.positions;
        for (std::size_t i = 2; i < c.size(); ++i) {
            mesh_.indices.insert(mesh_.indices.end(), {c[0], c[i - 1], c[i]});
            normal -=
                glm::cross(p[c[i - 1]] - p[c[0]], p[c[i]] - p[c[0]]);  // fronts wind clockwise
        }
        // The whole polygon's normal (its area's weight) counts once at each of its corners.
        std::vector<int> counted;
        for (std::uint32_t v : c) {
            int slot = slotOf_[v];
            if (slot < 0 || std::find(counted.begin(), counted.end(), slot) != counted.end())
                continue;
            counted.push_back(slot);
            around_[static_cast<std::size_t>(slot)] += normal;
        }
        ++faces_;
    }

    void smoothingGroup(const std::vector<std::string_view>& w) {
        if (w.size() < 2 || w[1] == "off" || w[1] == "0") {
            group_ = 0;
            return;
        }
        int g = 0;
        auto [end, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), g);
        group_ = ec == std::errc() && g > 0 ? g : 1;
    }

    void startSubMesh(std::string material) {
        closeSubMesh();
        current_ = std::move(material);
    }
    void closeSubMesh() {
        auto end = static_cast<std::uint32_t>(mesh_.indices.size());
        if (end > start_) mesh_.subMeshes.push_back({start_, end - start_, current_});
        start_ = end;
    }

    // Corners without a normal take the summed normals of the polygons around their position in
    // their smoothing group (just their own polygon's outside a group).
    void makeNormals() {
        for (std::size_t v = 0; v < mesh_.normals.size(); ++v)
            if (slotOf_[v] >= 0) mesh_.normals[v] = around_[static_cast<std::size_t>(slotOf_[v])];
    }

    Mesh mesh_;
    std::vector<glm::vec3> positions_, normals_;
    std::vector<glm::vec2> uvs_;
    std::map<std::tuple<int, int, int, int>, std::uint32_t> shared_;
    std::map<std::pair<int, int>, int> slots_;  // (position, smoothing) -> normal slot
    std::vector<int> slotOf_;        // each vertex's normal slot; -1 when the file gave its normal
    std::vector<glm::vec3> around_;  // per slot: the normals of the polygons around it
    int group_ = 0;                  // smoothing group; 0 = off
    int faces_ = 0;
    std::uint32_t start_ = 0;
    std::string current_;
};

Mesh failedMesh(const std::string& name, const char* code, std::string message) {
    Mesh m;
    m.name = name;
    m.errorCode = code;
    m.errorMessage = std::move(message);
    return m;
}

}  // namespace

Mesh parseObj(std::string_view text, const std::string& display) {
    ObjReader reader;
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        try {
            reader.line(line);
        } catch (const ObjError& e) {
            return failedMesh(display, render_errc::kBadModel,
                              display + ":" + std::to_string(lineNo) + ": " + e.what);
        }
    }
    Mesh m = reader.finish();
    m.name = display;
    if (m.indices.empty())
        return failedMesh(display, render_errc::kBadModel, display + ": no faces");
    return m;
}

Mesh loadObjFile(const std::string& fullPath, const std::string& display) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in)
        return failedMesh(display, render_errc::kMissingFile, display + ": cannot open the file");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return parseObj(buffer.str(), display);
}

}  // namespace furrow
