// Loading the OpenGL entry points of the current context.
#include "engine/render/gl/gl_api.h"

namespace furrow::gl {

bool load(ProcLoader loader, std::string* missing) {
    if (!loader) {
        if (missing) *missing = "(no loader)";
        return false;
    }
    bool ok = true;
// Each entry is looked up even after a failure, but only the first miss is recorded: with glFinish
// and glClear both absent, *missing reads glFinish, which comes earlier in the list.
#define FURROW_GL_LOAD(type, name)                     \
    name = reinterpret_cast<type>(loader("gl" #name)); \
    if (!name && ok) {                                 \
        ok = false;                                    \
        if (missing) *missing = "gl" #name;            \
    }
    FURROW_GL_FUNCTIONS(FURROW_GL_LOAD)
#undef FURROW_GL_LOAD
    return ok;
}

}  // namespace furrow::gl
