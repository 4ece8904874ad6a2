#include "engine/core/routine.h"

namespace furrow {

void Routine::resume() {
    if (!h_ || h_.done()) return;
    h_.resume();
    if (h_.promise().error) {
        auto e = h_.promise().error;
        h_.promise().error = nullptr;
        std::rethrow_exception(e);
    }
}

}  // namespace furrow
