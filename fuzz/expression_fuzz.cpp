// Fuzz target: scenario expressions. Every input is parsed; one that parses is then read against
// the real main menu (loaded once, with settings kept in memory), as an expect step would read
// it. Parsing throws only ExprSyntaxError and reading only ExprError, whatever the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/scenario/expression.h"
#include "engine/store/store.h"
#include "fuzz/fuzz_support.h"

namespace {

furrow::GameHost& mainMenu() {
    static furrow::GameHost host = [] {
        furrow::GameHostDef def;
        def.checkNeeds = true;
        return furrow::GameHost(std::move(def));
    }();
    static const bool started = [] {
        if (!host.ok() || !host.startScene("Main Menu")) __builtin_trap();
        for (int i = 0; i < 3; ++i) host.stepFrame();
        return true;
    }();
    (void)started;
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace furrow::scenario;
    Expr expr;
    try {
        expr = parseExpression(furrow::fuzz::asText(data, size));
    } catch (const ExprSyntaxError& e) {
        if (e.column() > size) __builtin_trap();  // the column must point into the text
        return 0;
    }
    static const std::vector<std::string> logLines = {"store: opened", "scene: Main Menu"};
    EvalContext context{mainMenu().world(), &logLines};
    try {
        furrow::Value value = evaluate(expr, context);
        (void)value.describe();
    } catch (const ExprError&) {
    }
    return 0;
}
