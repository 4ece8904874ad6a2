#pragma once
// Internal to the GL renderer: the GLSL sources of its programs and the Program wrapper. Every
// source is written in the subset that GLSL 3.30 and GLSL ES 3.00 share; only the version line
// differs between the desktop and phones.

#include <string>
#include <unordered_map>

#include "engine/render/gl/gl_api.h"

namespace furrow::gl {

enum class ShaderKind { Lit, Sky, Particle, Painter, Upscale };

// The vertex and fragment source bodies of a program (no version line).
const char* vertexSource(ShaderKind kind);
const char* fragmentSource(ShaderKind kind);
// The first line(s) of every shader: "#version 330 core" on the desktop, "#version 300 es" with
// default precisions on OpenGL ES.
std::string versionHeader(bool gles);

// A linked program with its uniform locations looked up once each.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links; false with *error holding the driver's log, prefixed by `name`.
    bool build(const std::string& name, const std::string& header, const char* vertex,
               const char* fragment, std::string* error);
    void use() const { UseProgram(id_); }
    GLint uniform(const char* name);
    GLuint id() const { return id_; }

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace furrow::gl
