#pragma once
// RawValue: a file's JSON as read, before it means anything, so that the JSON parser stays inside
// one source file. Also the JSON pointer helpers the data module builds its locations with.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/diagnostic.h"

namespace furrow {

struct RawValue {
    enum class Type { Null, Bool, Int, Float, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<RawValue> items;                            // Array
    std::vector<std::pair<std::string, RawValue>> members;  // Object, in file order

    // Defined where RawValue is complete: a pair holding one cannot be checked before that.
    RawValue();
    RawValue(const RawValue&);
    RawValue(RawValue&&) noexcept;
    RawValue& operator=(const RawValue&);
    RawValue& operator=(RawValue&&) noexcept;
    ~RawValue();

    bool isNull() const { return type == Type::Null; }
    bool isBool() const { return type == Type::Bool; }
    bool isString() const { return type == Type::String; }
    bool isArray() const { return type == Type::Array; }
    bool isObject() const { return type == Type::Object; }
    bool isNumber() const { return type == Type::Int || type == Type::Float; }
    // An integer, or a float with no fraction (2.0).
    bool isIntegral() const;
    // Numbers as double; 0 for anything else.
    double number() const;
    // The member of that key, or nullptr (also for non-objects).
    const RawValue* member(std::string_view key) const;

    // Short JSON text for messages ("heavy" in quotes, [1, 2], an object of 3 keys), at most about
    // 40 characters.
    std::string describe() const;
};

// pointer + "/" + key, with the key escaped as a JSON pointer token ("~" -> "~0", "/" -> "~1").
std::string childPointer(const std::string& pointer, std::string_view key);
std::string childPointer(const std::string& pointer, std::size_t index);

// Reads a whole file into text when it is a regular file of at most maxBytes; never opens a pipe
// or a device for reading (so it cannot block or read without end). False with the reason in
// problem ("it is a folder", "it is 20000000 bytes; at most 16777216 are read", ...).
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                     std::string& problem);

// The largest project, scene or prefab file read (64 MB).
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{64} << 20;

// Reads and parses a JSON file. On failure returns false with error filled (data.unreadable, or
// data.parse with line and column); `display` names the file in the diagnostic. Keys repeated in
// one object are reported into `warnings` (data.duplicate-key; the last one wins).
bool readJsonFile(const std::string& path, const std::string& display, RawValue& out,
                  Diagnostic& error, Diagnostics& warnings);
// The same for text already in memory.
bool parseJsonText(std::string_view text, const std::string& display, RawValue& out,
                   Diagnostic& error, Diagnostics& warnings);

}  // namespace furrow
