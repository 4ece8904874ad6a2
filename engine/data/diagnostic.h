#pragma once
// Problems found in project, scene and prefab files: a stable code, where (file, JSON pointer,
// object path), what was expected and found, and a one-line message ready to print.

#include <string>
#include <string_view>
#include <vector>

namespace furrow {

// Stable codes: tests and tools assert on these, never on the wording.
namespace data_errc {
inline constexpr const char* kParse = "data.parse";                    // not JSON (line, column)
inline constexpr const char* kUnreadable = "data.unreadable";          // the file cannot be read
inline constexpr const char* kBadFormat = "data.bad-format";           // wrong "format" string
inline constexpr const char* kMissingField = "data.missing-field";     // a required key is absent
inline constexpr const char* kUnknownField = "data.unknown-field";     // a key nobody reads
inline constexpr const char* kDuplicateKey = "data.duplicate-key";     // the same key twice
inline constexpr const char* kUnknownType = "data.unknown-type";       // no registered type
inline constexpr const char* kNotAComponent = "data.not-a-component";  // a record, or Transform
inline constexpr const char* kComponentFailed = "data.component-failed";  // its constructor threw
inline constexpr const char* kBadKind = "data.bad-kind";                  // value of the wrong kind
inline constexpr const char* kDanglingRef = "data.dangling-ref";          // path reaches nothing
inline constexpr const char* kAmbiguousRef = "data.ambiguous-ref";        // two siblings, one name
inline constexpr const char* kWrongComponent = "data.wrong-component";    // no such component there
inline constexpr const char* kUnknownTag = "data.unknown-tag";            // tag not declared
inline constexpr const char* kBadLayer = "data.bad-layer";                // layer outside 0..31
inline constexpr const char* kMissingAsset = "data.missing-asset";    // no such file under assets/
inline constexpr const char* kUnknownMethod = "data.unknown-method";  // event names no operation
inline constexpr const char* kBadArg = "data.bad-arg";                // event argument misfits
inline constexpr const char* kMissingPrefab = "data.missing-prefab";  // prefab file absent
inline constexpr const char* kPrefabCycle = "data.prefab-cycle";      // a prefab includes itself
inline constexpr const char* kDuplicateScene = "data.duplicate-scene";  // two scenes, one name
inline constexpr const char* kTooLarge = "data.too-large";              // nesting or size limit hit
inline constexpr const char* kOutOfRange = "data.out-of-range";     // a number the field cannot use
inline constexpr const char* kAssetOutside = "data.asset-outside";  // a path leading out of assets/
inline constexpr const char* kBrokenAsset = "data.broken-asset";  // its module cannot use the file
}  // namespace data_errc

struct Diagnostic {
    std::string code;        // a data_errc code, or a need code ("scene.need-child", ...)
    std::string file;        // as shown to people: "assets/scenes/gameplay.json"
    std::string pointer;     // JSON pointer into the file: "/objects/3/children/12"; "" = the file
    std::string objectPath;  // the scene object concerned ("/Canvas/Panel"), or ""
    std::string expected;
    std::string found;
    std::string message;  // what is wrong, without the location
    int line = 0;         // 1-based, for data.parse only (0 = unknown)
    int column = 0;

    // `assets/scenes/gameplay.json: /objects/3/children/12 ("/Farm/Trailer"): component
    // "Rigidbody": field "mass" expects a number, got "heavy" [data.bad-kind]`. One line: control
    // characters (and the invisible ones that move text) are written escaped ("\n", "\x1b"), so
    // no name in a file can break the line or forge another.
    std::string text() const;
};

using Diagnostics = std::vector<Diagnostic>;

// text with every control character escaped: "\n", "\t", "\r", "\x1b", and the C1 controls,
// line separators and direction overrides of Unicode as "\u2028" and the like.
std::string printable(std::string_view text);

// How a file is named in messages: "assets/scenes/start.json" for a file under assetsDir (the
// folder's own name, then the path inside it), else the path as given.
std::string displayPath(const std::string& path, const std::string& assetsDir);

}  // namespace furrow
