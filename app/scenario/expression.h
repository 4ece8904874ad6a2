#pragma once
// Scenario expressions: a root that names something in the running game (a behaviour type,
// pref("key"), find("name"), scene, ...) followed by walks (.field, [i], .child(i), .count,
// .component("Type")). Parsing needs no World; evaluating reads the World, writing a place (a
// field, a property, a saved key) changes it.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace furrow {

class World;

namespace scenario {

// A syntax error: the column (0-based) where it was found and what was expected there.
class ExprSyntaxError : public std::runtime_error {
public:
    ExprSyntaxError(std::size_t column, const std::string& message)
        : std::runtime_error(message), column_(column) {}
    std::size_t column() const { return column_; }

private:
    std::size_t column_;
};

// Why an expression could not be read or written in the running game; the message names the part
// of the expression that failed and what was there instead.
class ExprError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Walk {
    enum class Kind { Member, Index, Child, ComponentOf };
    Kind kind = Kind::Member;
    std::string name;     // Member: the name; ComponentOf: the type
    int index = 0;        // Index, Child
    std::size_t end = 0;  // where this walk ends in the text, for messages
};

struct Expr {
    std::string text;
    std::string root;   // a name ("MainMenuHandler", "scene") or a function ("pref")
    bool call = false;  // root is a function with a text argument
    std::string argument;
    std::size_t rootEnd = 0;
    std::vector<Walk> walks;
};

// Parses an expression; throws ExprSyntaxError.
Expr parseExpression(std::string_view text);

// What an evaluation can read beyond the World.
struct EvalContext {
    World& world;
    const std::vector<std::string>* logLines = nullptr;  // the `log` root
};

// Evaluates; throws ExprError (never crashes on missing objects, entries or fields).
Value evaluate(const Expr& expr, const EvalContext& context);
// Writes value to the place the expression names (a field or property, an entry of a list held
// in one, an object's own property, a saved key, a writable global), with no notification.
// Throws ExprError when it names no writable place or the value does not fit.
void assign(const Expr& expr, const Value& value, const EvalContext& context);

}  // namespace scenario
}  // namespace furrow
