#pragma once
// Internal to the GL renderer: GPU copies of what it draws. Meshes become vertex arrays, image
// files become textures (decoded once per path), and the frame is drawn into an off-screen target
// of the game's screen size, which the window then shows scaled to fit.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gl/gl_api.h"

namespace furrow {
struct Mesh;
struct RgbaImage;
}  // namespace furrow

namespace furrow::gl {

struct Texture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
    bool opaque = false;  // every pixel's alpha is full
};

// Textures of image files by full path. A file that cannot be read is remembered as missing, so
// it is reported once and never read again.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of a file, tiled (repeat) or clamped at its edges; null when the file cannot be
    // read, with *error saying why the first time.
    const Texture* get(const std::string& fullPath, bool repeat, std::string* error);
    // A 1 x 1 white texture (plain colours draw with it).
    GLuint white();
    void clear();

private:
    std::map<std::pair<std::string, bool>, Texture> textures_;
    std::map<std::string, bool> missing_;
    GLuint white_ = 0;
};

// Uploads an RGBA image (top row first) as a texture with uv (0, 0) at its bottom-left.
GLuint uploadTexture(const RgbaImage& image, bool repeat, bool mipmaps);

struct MeshBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::size_t vertexCount = 0;
    std::size_t indexCount = 0;
};

// Vertex arrays of meshes, by the mesh's address (meshes live as long as their World's render
// assets; clear() when a World ends).
class MeshCache {
public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    const MeshBuffers& get(const Mesh& mesh);
    void clear();
    std::size_t size() const { return meshes_.size(); }

private:
    std::map<const Mesh*, MeshBuffers> meshes_;
};

// A colour texture of one size, with a depth buffer when a 3D view is drawn into it, drawn into
// instead of the window.
class RenderTarget {
public:
    struct Layout {
        bool depth = true;
        // The colour kept in blue, green, red, alpha order, as a desktop window holds it: a
        // software rasteriser then draws the picture into the window on its fast path. An
        // OpenGL ES context has no such storage and keeps red first.
        bool bgra = false;
    };
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Makes the target width x height (re-made only when the size changes); false when the
    // driver refuses it, with *error saying why.
    bool resize(int width, int height, std::string* error);
    // Takes effect when the target is next made.
    void setLayout(Layout layout);
    void bind() const { BindFramebuffer(GL_FRAMEBUFFER, fbo_); }
    GLuint framebuffer() const { return fbo_; }
    GLuint colourTexture() const { return colour_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    Layout layout_;
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// A vertex buffer refilled every frame (particles, 2D shapes).
class StreamBuffer {
public:
    StreamBuffer() = default;
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Creates the vertex array; `layout` lists (attribute, components, byte offset) of a vertex
    // of `stride` bytes, all floats.
    struct Attribute {
        GLuint location;
        GLint components;
        std::size_t offset;
    };
    void create(GLsizei stride, const std::vector<Attribute>& layout);
    // Binds the vertex array and fills the buffer with `bytes` of vertices.
    void upload(const void* data, std::size_t bytes);

private:
    GLuint vao_ = 0, vbo_ = 0;
};

}  // namespace furrow::gl
