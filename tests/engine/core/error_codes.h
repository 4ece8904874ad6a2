#pragma once
// The codes of the errors a World's error boundary caught, in order: what tests assert on (the
// wording may change, the codes do not).

#include <string>
#include <vector>

#include "engine/core/world.h"

namespace furrow::test {

inline std::vector<std::string> errorCodesOf(const World& world) {
    std::vector<std::string> out;
    for (const CaughtError& e : world.caughtErrors()) out.push_back(e.code);
    return out;
}

}  // namespace furrow::test
