// RawValue helpers and the JSON reader: the only place the JSON parser is used.
#include "engine/data/raw_value.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace furrow {

RawValue::RawValue() = default;
RawValue::RawValue(const RawValue&) = default;
// The noexcept move lets a growing items or members vector move its elements; without it
// std::vector would copy whole subtrees on each reallocation.
RawValue::RawValue(RawValue&&) noexcept = default;
RawValue& RawValue::operator=(const RawValue&) = default;
RawValue& RawValue::operator=(RawValue&&) noexcept = default;
RawValue::~RawValue() = default;

// The 9.0e18 bound lies below the int64 limit of about 9.22e18, so a caller may cast the float to
// std::int64_t. 2.0 passes, 2.5 fails the floor test, and infinity and NaN fail isfinite.
bool RawValue::isIntegral() const {
    if (type == Type::Int) return true;
    return type == Type::Float && std::isfinite(real) && real == std::floor(real) &&
           std::fabs(real) < 9.0e18;
}

// Integers beyond 2^53 can lose their low digits here, so code that needs the exact integer reads
// the integer field when the type is Int.
double RawValue::number() const {
    if (type == Type::Int) return static_cast<double>(integer);
    if (type == Type::Float) return real;
    return 0.0;
}

// A linear scan in file order. The pointer leads into members and is good until that vector
// changes.
const RawValue* RawValue::member(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

namespace {

// A soft limit: describeInto stops adding elements once past it, and describe() makes the final
// cut.
constexpr std::size_t kDescribeLimit = 40;
// Containers that may be open at once; open() refuses the 257th.
constexpr std::size_t kMaxDepth = 256;

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Keeps floats recognisable in messages: 2.0 prints as "2" and gets ".0" appended, while "2.5",
// "1e+20", "inf" and "nan" already contain one of the searched characters and stay as they are.
std::string numberText(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", d);
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Recurses through containers and checks the length before each element, so a huge array costs
// little. A single long string is still appended whole, and closing brackets are added after the
// limit is reached; describe() trims the result.
void describeInto(const RawValue& v, std::string& out) {
    if (out.size() > kDescribeLimit) return;
    switch (v.type) {
        case RawValue::Type::Null:
            out += "null";
            break;
        case RawValue::Type::Bool:
            out += v.boolean ? "true" : "false";
            break;
        case RawValue::Type::Int:
            out += std::to_string(v.integer);
            break;
        case RawValue::Type::Float:
            out += numberText(v.real);
            break;
        case RawValue::Type::String:
            out += quoted(v.text);
            break;
        case RawValue::Type::Array:
            out += "[";
            for (std::size_t i = 0; i < v.items.size() && out.size() <= kDescribeLimit; ++i) {
                if (i) out += ", ";
                describeInto(v.items[i], out);
            }
            out += "]";
            break;
        case RawValue::Type::Object:
            out += "{";
            for (std::size_t i = 0; i < v.members.size() && out.size() <= kDescribeLimit; ++i) {
                if (i) out += ", ";
                out += quoted(v.members[i].first) + ": ";
                describeInto(v.members[i].second, out);
            }
            out += "}";
            break;
    }
}

// Builds a RawValue from parser events, with a depth limit so that hostile nesting cannot
// exhaust the stack of the code that walks the result.
class RawBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    // Keeps references, so the root, the warnings and the display name must outlive the parse. The
    // root is filled while events arrive and holds a partial tree if parsing stops.
    RawBuilder(RawValue& root, Diagnostics& warnings, const std::string& display)
        : root_(root), warnings_(warnings), display_(display) {}

    bool null() override { return put(RawValue{}); }
    bool boolean(bool b) override {
        RawValue v;
        v.type = RawValue::Type::Bool;
        v.boolean = b;
        return put(std::move(v));
    }
    bool number_integer(number_integer_t i) override {
        RawValue v;
        v.type = RawValue::Type::Int;
        v.integer = i;
        return put(std::move(v));
    }
    // 9223372036854775807 still fits and stays an Int. One more becomes a Float, which isIntegral
    // then refuses because it lies above 9.0e18.
    bool number_unsigned(number_unsigned_t u) override {
        RawValue v;
        if (u <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            v.type = RawValue::Type::Int;
            v.integer = static_cast<std::int64_t>(u);
        } else {
            v.type = RawValue::Type::Float;
            v.real = static_cast<double>(u);
        }
        return put(std::move(v));
    }
    bool number_float(number_float_t d, const string_t&) override {
        RawValue v;
        v.type = RawValue::Type::Float;
        v.real = d;
        return put(std::move(v));
    }
    bool string(string_t& s) override {
        RawValue v;
        v.type = RawValue::Type::String;
        v.text = std::move(s);
        return put(std::move(v));
    }
    // JSON text has no binary values, but the SAX interface requires the override.
    bool binary(binary_t&) override { return put(RawValue{}); }
    bool start_object(std::size_t) override { return open(RawValue::Type::Object); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(RawValue::Type::Array); }
    bool end_array() override { return close(); }

    // Drops an earlier entry of the same key before the new value arrives, which keeps keys
    // unique: {"a":1,"b":2,"a":3} ends as b, then a with 3.
    bool key(string_t& k) override {
        RawValue& obj = *stack_.back();
        for (auto it = obj.members.begin(); it != obj.members.end(); ++it) {
            if (it->first != k) continue;
            Diagnostic d;
            d.code = data_errc::kDuplicateKey;
            d.file = display_;
            d.pointer = childPointer(pointerOfTop(), k);
            d.expected = "each key once";
            d.found = "\"" + k + "\" twice";
            d.message = "key \"" + k + "\" appears twice in one object; the last one is used";
            warnings_.push_back(std::move(d));
            // The children of obj are closed when a key is read, so stack_ holds no pointer into
            // the elements this shifts.
            obj.members.erase(it);
            break;
        }
        key_ = std::move(k);
        return true;
    }

    // Returning false ends the parse. The details are stored raw, and parseJsonText turns them
    // into a Diagnostic.
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex) override {
        errorPosition = position;
        errorToken = lastToken;
        errorText = ex.what();
        failed = true;
        return false;
    }

    bool failed = false;
    bool tooDeep = false;
    std::size_t errorPosition = 0;
    std::string errorToken;
    std::string errorText;

private:
    // Places v where the parser is: the root, the next array item or the pending key's value.
    RawValue* place(RawValue v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        RawValue& top = *stack_.back();
        if (top.type == RawValue::Type::Array) {
            top.items.push_back(std::move(v));
            return &top.items.back();
        }
        // This empties key_, so whoever needs the key as a pointer token must read it earlier.
        top.members.emplace_back(std::move(key_), std::move(v));
        return &top.members.back().second;
    }
    std::string tokenForNext() const {
        if (stack_.empty()) return "";
        const RawValue& top = *stack_.back();
        return top.type == RawValue::Type::Array ? std::to_string(top.items.size()) : key_;
    }
    bool put(RawValue v) {
        place(std::move(v));
        return true;
    }
    bool open(RawValue::Type type) {
        // Tested before anything is placed: with 256 containers open, the next one stops the
        // parse, and tooDeep tells this apart from a syntax error.
        if (stack_.size() >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        // Must come before place(), which moves key_ away and lengthens items. For the third array
        // item the size is still 2, which is its index.
        std::string token = tokenForNext();
        RawValue v;
        v.type = type;
        RawValue* at = place(std::move(v));
        // The root gets no token, so tokens_ stays one shorter than stack_ while containers are
        // open; close() relies on that.
        if (!stack_.empty()) tokens_.push_back(std::move(token));
        // The address holds while the container is open, because its parent's vector gets no
        // further element until close() pops it.
        stack_.push_back(at);
        return true;
    }
    bool close() {
        stack_.pop_back();
        if (!stack_.empty()) tokens_.pop_back();  // the closed one had a key: it had a parent
        return true;
    }
    // Tokens are stored unescaped and childPointer escapes them while joining: "a/b" and "2" give
    // /a~1b/2.
    std::string pointerOfTop() const {
        std::string p;
        for (const std::string& t : tokens_) p = childPointer(p, t);
        return p;
    }

    RawValue& root_;
    Diagnostics& warnings_;
    const std::string& display_;
    std::vector<RawValue*> stack_;
    std::vector<std::string> tokens_;  // the key or index of each open container below the root
    std::string key_;
};

// Line and column (both 1-based) of the character before byte offset `position`, where the
// parser stopped.
std::pair<int, int> lineAndColumn(std::string_view text, std::size_t position) {
    std::size_t end = std::min(position, text.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i + 1 < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    int column = static_cast<int>(end - lineStart);
    return {line, column < 1 ? 1 : column};
}

// "syntax error while parsing value - unexpected '}'" out of the parser's longer text.
std::string parserReason(const std::string& what) {
    // Cuts after "column N: " when the message has a position, otherwise after the bracketed
    // exception name, and returns the text whole when neither is found.
    std::size_t at = what.find("column ");
    std::size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    if (colon != std::string::npos) return what.substr(colon + 2);
    std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

}  // namespace

std::string RawValue::describe() const {
    std::string out;
    describeInto(*this, out);
    // The slack of 8 keeps text slightly over the limit whole: 48 characters stay, 49 are cut to
    // 40 plus dots.
    if (out.size() > kDescribeLimit + 8) out = out.substr(0, kDescribeLimit) + "...";
    return out;
}

// Escapes in a single pass, so the "~" of a new escape is not escaped again: "~/" becomes "~0~1".
std::string childPointer(const std::string& pointer, std::string_view key) {
    std::string out = pointer;
    out += '/';
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string childPointer(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

bool parseJsonText(std::string_view text, const std::string& display, RawValue& out,
                   Diagnostic& error, Diagnostics& warnings) {
    out = RawValue{};
    // Collected apart from the caller's warnings and handed over on success, so a failed parse
    // reports just its error.
    Diagnostics found;
    RawBuilder builder(out, found, display);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        builder.failed = true;
        builder.errorText = e.what();
    }
    if (ok && !builder.failed && !builder.tooDeep) {
        for (Diagnostic& d : found) warnings.push_back(std::move(d));
        return true;
    }
    // Throws away the partial tree, so a failure leaves a Null value.
    out = RawValue{};
    error = Diagnostic{};
    error.code = builder.tooDeep ? data_errc::kTooLarge : data_errc::kParse;
    error.file = display;
    if (builder.tooDeep) {
        error.expected = "at most " + std::to_string(kMaxDepth) + " levels of nesting";
        error.found = "deeper nesting";
        error.message = "JSON nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    auto [line, column] = lineAndColumn(text, builder.errorPosition);
    error.line = line;
    error.column = column;
    error.expected = "JSON";
    error.found = builder.errorToken.empty() ? "end of file" : "'" + builder.errorToken + "'";
    error.message = "not valid JSON: " + parserReason(builder.errorText);
    return false;
}

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                     std::string& problem) {
    // The caller passes problem in empty, as readJsonFile does: an empty problem is what lets the
    // read go ahead and what means success at the end.
    text.clear();
    // O_NONBLOCK: opening a pipe must not wait for a writer; the check below refuses it anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Checks the open descriptor and not the path, so the file examined is the one read even if
    // the path is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = "it is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        problem = "it is not a regular file (a pipe or a device)";
    } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        problem = "it is " + std::to_string(st.st_size) + " bytes; at most " +
                  std::to_string(maxBytes) + " are read";
    }
    if (problem.empty()) {
        // The size was checked against maxBytes before this allocation. A file that grows later is
        // read up to this size; one that shrinks ends the loop with a read of 0, and the resize
        // below drops the unread tail.
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            // A signal interrupted the read before it got data; try again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problem = std::strerror(errno);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    // An error halfway through leaves no partial text behind.
    if (!problem.empty()) text.clear();
    return problem.empty();
}

bool readJsonFile(const std::string& path, const std::string& display, RawValue& out,
                  Diagnostic& error, Diagnostics& warnings) {
    std::string text, problem;
    if (!readRegularFile(path, kMaxDataFileBytes, text, problem)) {
        out = RawValue{};
        error = Diagnostic{};
        error.code = data_errc::kUnreadable;
        error.file = display;
        error.expected = "a readable file";
        error.found = problem;
        error.message = "cannot read the file: " + problem;
        return false;
    }
    return parseJsonText(text, display, out, error, warnings);
}

}  // namespace furrow
