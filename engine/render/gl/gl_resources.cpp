// GPU copies of meshes and images, the off-screen target and streamed vertices.
#include "engine/render/gl/gl_resources.h"

#include <cstring>
#include <optional>

#include "engine/render/gl/image.h"
#include "engine/render/mesh.h"

namespace furrow::gl {

// ---- textures ----

GLuint uploadTexture(const RgbaImage& image, bool repeat, bool mipmaps) {
    // GL's first row is the bottom one: flip so uv (0, 0) is the image's bottom-left.
    std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> flipped(image.pixels.size());
    // The copy runs upside down: for an image 3 rows high, row 0 of `flipped` comes from row 2 of
    // the image and row 2 from row 0. `pixels` must hold width * height * 4 bytes, since whole
    // rows are copied unchecked.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(y) * row],
                    &image.pixels[static_cast<std::size_t>(image.height - 1 - y) * row], row);
    GLuint id = 0;
    GenTextures(1, &id);
    BindTexture(GL_TEXTURE_2D, id);
    // Rows are tightly packed, so GL must not expect padding between them. The setting is context
    // state and stays in force after this call.
    PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               flipped.data());
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A mipmap filter on a texture without its mipmap chain makes it incomplete and unusable for
    // sampling, so the filter follows the same flag as GenerateMipmap below.
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    if (mipmaps) GenerateMipmap(GL_TEXTURE_2D);
    return id;
}

TextureCache::~TextureCache() {
    clear();
}

// The key pairs path with wrap mode, so a file asked for both tiled and clamped is decoded and
// uploaded twice. The result points into the map, whose entries don't move when others are added;
// it holds until clear().
const Texture* TextureCache::get(const std::string& fullPath, bool repeat, std::string* error) {
    auto key = std::make_pair(fullPath, repeat);
    auto it = textures_.find(key);
    if (it != textures_.end()) return &it->second;
    // Failures are kept by path alone: one failed read answers for both wrap modes. `error` is
    // left untouched here, so a caller sees the reason once.
    if (missing_.count(fullPath)) return nullptr;
    std::string why;
    std::optional<RgbaImage> image = readImage(fullPath, &why);
    if (!image) {
        missing_[fullPath] = true;
        if (error) *error = why;
        return nullptr;
    }
    Texture t;
    t.id = uploadTexture(*image, repeat, true);
    t.width = image->width;
    t.height = image->height;
    t.opaque = true;
    // Looks at the alpha bytes only (3, 7, 11 and so on) and stops at the first that isn't 255.
    for (std::size_t i = 3; i < image->pixels.size() && t.opaque; i += 4)
        t.opaque = image->pixels[i] == 255;
    return &textures_.emplace(key, t).first->second;
}

GLuint TextureCache::white() {
    if (white_) return white_;
    RgbaImage w;
    w.width = w.height = 1;
    w.pixels = {255, 255, 255, 255};
    white_ = uploadTexture(w, true, false);
    return white_;
}

// Ends every pointer get() has handed out. Forgetting the missing files too means they are tried
// again at the next get().
void TextureCache::clear() {
    for (auto& [key, t] : textures_) DeleteTextures(1, &t.id);
    textures_.clear();
    missing_.clear();
}

// ---- meshes ----

MeshCache::~MeshCache() {
    clear();
}

const MeshBuffers& MeshCache::get(const Mesh& mesh) {
    auto it = meshes_.find(&mesh);
    // A mesh is recognised by its address and its two counts; its contents are not compared. New
    // data with the same counts at the same address needs a clear() first.
    if (it != meshes_.end() && it->second.vertexCount == mesh.positions.size() &&
        it->second.indexCount == mesh.indices.size())
        return it->second;
    if (it != meshes_.end()) {  // the address now holds another mesh
        MeshBuffers& old = it->second;
        DeleteBuffers(1, &old.vbo);
        DeleteBuffers(1, &old.ibo);
        DeleteVertexArrays(1, &old.vao);
        meshes_.erase(it);
    }
    std::vector<float> vertices;
    vertices.reserve(mesh.positions.size() * 8);
    // Positions decide the vertex count. Where normals or uvs run short, the vertex gets an upward
    // normal or uv (0, 0), so every vertex fills 8 floats.
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3& p = mesh.positions[i];
        glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
        glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    MeshBuffers b;
    b.vertexCount = mesh.positions.size();
    b.indexCount = mesh.indices.size();
    GenVertexArrays(1, &b.vao);
    BindVertexArray(b.vao);
    GenBuffers(1, &b.vbo);
    BindBuffer(GL_ARRAY_BUFFER, b.vbo);
    BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
               vertices.data(), GL_STATIC_DRAW);
    GenBuffers(1, &b.ibo);
    // The index buffer binding is recorded in the bound vertex array, so this must come after
    // BindVertexArray and stay bound until the array is unbound.
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    BufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
    // 8 floats make 32 bytes a vertex: position at byte 0, normal at 12, uv at 24. This must match
    // the order of the insert above.
    const GLsizei stride = 8 * sizeof(float);
    EnableVertexAttribArray(0);
    VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    EnableVertexAttribArray(1);
    VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
    EnableVertexAttribArray(2);
    VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(6 * sizeof(float)));
    // Unbinding keeps later index buffer bindings from altering this mesh's vertex array.
    BindVertexArray(0);
    return meshes_.emplace(&mesh, b).first->second;
}

void MeshCache::clear() {
    for (auto& [mesh, b] : meshes_) {
        DeleteBuffers(1, &b.vbo);
        DeleteBuffers(1, &b.ibo);
        DeleteVertexArrays(1, &b.vao);
    }
    meshes_.clear();
}

// ---- the off-screen target ----

RenderTarget::~RenderTarget() {
    release();
}

void RenderTarget::release() {
    if (fbo_) DeleteFramebuffers(1, &fbo_);
    if (colour_) DeleteTextures(1, &colour_);
    if (depth_) DeleteRenderbuffers(1, &depth_);
    // Zeroed names make a second release() harmless and force the next resize() to build afresh.
    fbo_ = colour_ = depth_ = 0;
    width_ = height_ = 0;
}

void RenderTarget::setLayout(Layout layout) {
    // A changed layout drops the target at once, so framebuffer() is 0 until resize() succeeds;
    // the same layout keeps it.
    if (layout.depth != layout_.depth || layout.bgra != layout_.bgra) release();
    layout_ = layout;
}

// A rebuild leaves the new framebuffer bound, but the early return binds nothing, so callers can't
// rely on the binding and should use bind().
bool RenderTarget::resize(int width, int height, std::string* error) {
    if (fbo_ && width == width_ && height == height_) return true;
    release();
    GenTextures(1, &colour_);
    BindTexture(GL_TEXTURE_2D, colour_);
    // An unsized format with pixels in blue-first order is stored that way; a sized one (RGBA8)
    // may be stored red first whatever the pixels' order.
    if (layout_.bgra)
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    else
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    // The default minifying filter expects mipmaps, which this texture lacks.
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GenFramebuffers(1, &fbo_);
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    if (layout_.depth) {
        GenRenderbuffers(1, &depth_);
        BindRenderbuffer(GL_RENDERBUFFER, depth_);
        RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                depth_);
    }
    GLenum status = CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error)
            *error = "the driver refuses a " + std::to_string(width) + " x " +
                     std::to_string(height) + " frame (status " + std::to_string(status) + ")";
        // Drops the half-built target, so a later call with the same size tries again instead of
        // returning early.
        release();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

// ---- streamed vertices ----

StreamBuffer::~StreamBuffer() {
    if (vbo_) DeleteBuffers(1, &vbo_);
    if (vao_) DeleteVertexArrays(1, &vao_);
}

// Call once, before the first upload(). The vertex array remembers the buffer's name with each
// attribute, so the layout survives every refill.
void StreamBuffer::create(GLsizei stride, const std::vector<Attribute>& layout) {
    GenVertexArrays(1, &vao_);
    BindVertexArray(vao_);
    GenBuffers(1, &vbo_);
    BindBuffer(GL_ARRAY_BUFFER, vbo_);
    for (const Attribute& a : layout) {
        EnableVertexAttribArray(a.location);
        VertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(a.offset));
    }
    BindVertexArray(0);
}

// Replaces the whole contents, whatever the previous size, and leaves the vertex array bound for
// the draw call that follows.
void StreamBuffer::upload(const void* data, std::size_t bytes) {
    BindVertexArray(vao_);
    BindBuffer(GL_ARRAY_BUFFER, vbo_);
    BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

}  // namespace furrow::gl
