// Test component types and the temporary assets folder.
#include "tests/engine/data/data_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/core_types.h"

namespace furrow::test {

// Gives the data tests their two fixed surroundings: a registry filled with small component types,
// and a throwaway assets folder on disk. Registration ties JSON field names to C++ members, with
// ranges, operations and a file check for audio, so loaders can fill these types from text.
// TempAssets builds its folder when constructed and deletes it when destroyed; its files go
// through write, which returns a full path ready to hand to a loader. The text helpers wrap a
// fragment in the format header of a scene or prefab, so a test spells out only the part it is
// about.
void registerTestTypes() {
    Registry& reg = registry();
    registerCoreTypes(reg);
    reg.record<Wave>("Wave")
        .field("count", &Wave::count)
        .field("delaySeconds", &Wave::delaySeconds)
        .range("count", 0, 1000);
    reg.component<Beacon>("Beacon")
        .field("beam", &Beacon::beam)
        .field("flashes", &Beacon::flashes)
        .field("pattern", &Beacon::pattern)
        .range("beam", Beam::Off, Beam::High)
        .range("flashes", 0, 100)
        .range("pattern", Beam::Off, Beam::High)
        .budget("beacons", 3);
    // An empty string means the file is accepted; other text is the reason for refusal. The whole
    // content is compared, so the empty horn.wav passes.
    reg.addAssetCheck(SoundAsset::kAssetKind, [](const std::string& full, const std::string&,
                                                 const std::string&) {
        std::ifstream in(full, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes == "not a sound" ? std::string("not a sound file") : std::string();
    });
    reg.component<Gauge>("Gauge").field("level", &Gauge::level).op("Reset", &Gauge::Reset);
    reg.component<Switchboard>("Switchboard")
        .field("flag", &Switchboard::flag)
        .field("count", &Switchboard::count)
        .field("speed", &Switchboard::speed)
        .field("label", &Switchboard::label)
        .field("size", &Switchboard::size)
        .field("offset", &Switchboard::offset)
        .field("tint", &Switchboard::tint)
        .field("target", &Switchboard::target)
        .field("gauge", &Switchboard::gauge)
        .field("horn", &Switchboard::horn)
        .field("steps", &Switchboard::steps)
        .field("points", &Switchboard::points)
        .field("wave", &Switchboard::wave)
        .field("waves", &Switchboard::waves)
        .field("onPress", &Switchboard::onPress)
        .property("presses", [](const Switchboard& s) { return s.presses; })
        .op("Press", &Switchboard::Press)
        .op("SetLevel", &Switchboard::SetLevel)
        .op("SetTitle", &Switchboard::SetTitle)
        .op("SetVolume", &Switchboard::SetVolume)
        .op("Toggle", &Switchboard::Toggle);
    reg.component<Panel>("Panel")
        .field("content", &Panel::content)
        .needs([](const Panel& p, Needs& n) {
            n.set(p.content, "content");
            n.child(p.content, {0, 1}, "content");
        });
}

TempAssets::TempAssets() {
    // mkdtemp replaces the six X characters in place, so it needs this string's own writable
    // buffer; afterwards pattern holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "furrow-data-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    dir_ = root_ + "/assets";
    std::filesystem::create_directories(dir_ + "/scenes");
    std::filesystem::create_directories(dir_ + "/prefabs");
    write("sounds/horn.wav", "");
    writeProject({});
}

TempAssets::~TempAssets() {
    // With an error code remove_all reports a failed delete through ec instead of throwing a
    // filesystem error from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string TempAssets::write(const std::string& relative, const std::string& text) const {
    // The path is joined as given: "../elsewhere.json" lands beside assets/ but still under root_,
    // so the destructor removes it too.
    std::filesystem::path p = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is written out before
    // a caller opens the returned path.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

void TempAssets::writeProject(
    const std::vector<std::pair<std::string, std::string>>& scenes) const {
    std::string list;
    // A comma goes before each entry but the first. Names and files are pasted in unescaped, so
    // they must not contain quotes or backslashes.
    for (const auto& [name, file] : scenes)
        list += std::string(list.empty() ? "" : ", ") + "{\"name\": \"" + name +
                "\", \"file\": \"" + file + "\"}";
    write("project.json", "{\"format\": \"furrow-project/1\", \"scenes\": [" + list +
                              "], \"tags\": [\"Untagged\", \"Player\", \"Crate\"], "
                              "\"layers\": {\"0\": \"Default\", \"5\": \"UI\"}}");
}

std::string sceneText(const std::string& objects) {
    return "{\"format\": \"furrow-scene/1\", \"objects\": [" + objects + "]}";
}

std::string prefabText(const std::string& root) {
    return "{\"format\": \"furrow-prefab/1\", \"root\": " + root + "}";
}

std::string listed(const Diagnostics& diagnostics) {
    std::string out;
    for (const Diagnostic& d : diagnostics) out += "  " + d.text() + "\n";
    return out.empty() ? "  (none)\n" : out;
}

}  // namespace furrow::test
