// The renderer's GLSL programs. Written once for GLSL 3.30 and GLSL ES 3.00 alike: explicit
// attribute locations, in/out, texture(), one fragment output, precision qualifiers (which the
// desktop ignores), no desktop-only built-ins.
#include "engine/render/gl/shaders.h"

#include <vector>

namespace furrow::gl {

namespace {

// ---- lit, unlit and textured meshes ----
// Variants: LIT (ambient and lights, else the plain colour), TEXTURED, FOG, LIGHTS (how many
// point, spot and further directional lights there are besides the sun), SPOTS (one of them is a
// spot light, whose cone is worked out; the others light all round), FLOOR_LIGHT (a level floor
// whose settled lamps' light is read from a baked texture; LIGHTS are then the others). Each
// variant is its own program: a software rasteriser runs both sides of a branch, so what a surface
// does not need is left out, not skipped. The sun and the fog are worked out per vertex (the game's
// models are low-poly with flat faces, where that looks the same as per pixel); the other lights,
// which fall off across a face, per pixel.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uSunDirection;  // where the sun shines
uniform vec3 uSunColor;      // colour times intensity; black when there is none
uniform int uFogMode;        // 1 linear, 2 exponential, 3 squared
uniform vec3 uFogParams;     // start, end, density
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLight;  // ambient and sun
out float vFog;   // 1 clear .. 0 all fog

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uUvScale + uUvOffset;
    vLight = vec3(1.0);
#ifdef LIT
    vec3 n = normalize(vNormal);
    vec3 toLight = -uSunDirection;
    float diffuse = max(dot(n, toLight), 0.0);
    float h = max(dot(n, normalize(toLight + normalize(uEye - vWorld))), 0.0);
    float specular = diffuse > 0.0 ? pow(h, 24.0) * 0.18 : 0.0;
    vLight = uAmbient + uSunColor * (diffuse + specular);
#endif
    vFog = 1.0;
#ifdef FOG
    float distance = length(uEye - vWorld);
    if (uFogMode == 1)
        vFog = clamp((uFogParams.y - distance) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
    else if (uFogMode == 2)
        vFog = exp(-uFogParams.z * distance);
    else
        vFog = exp(-(uFogParams.z * distance) * (uFogParams.z * distance));
#endif
    gl_Position = uViewProj * world;
}
)";

const char* kLitFragment = R"(
#define MAX_LIGHTS 8
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLight;
in float vFog;
uniform vec4 uColor;
uniform float uOpaque;  // 1 for an opaque surface: the 3D view's alpha stays 1 wherever it is drawn
uniform sampler2D uTexture;
uniform vec3 uFogColor;
// Every light here has a position: a point light is a spot light whose cone is the whole sphere
// (uLightCosCone -2), and a directional light besides the sun sits far out along its direction
// with a reach that never falls off.
uniform vec3 uLightPosition[MAX_LIGHTS];
uniform vec3 uLightDirection[MAX_LIGHTS];  // where the light shines
uniform vec3 uLightColor[MAX_LIGHTS];      // colour times intensity
uniform float uLightInvRange[MAX_LIGHTS];  // 1 / reach
uniform float uLightCosCone[MAX_LIGHTS];   // cosine of the spot's half angle
uniform float uLightCosSoft[MAX_LIGHTS];   // ... where its edge has faded in
#ifdef FLOOR_LIGHT
uniform sampler2D uFloorLight;  // the settled lamps' light on the floor / 4, over the world's x, z
uniform vec4 uFloorLightArea;   // where it starts (x, z) and 1 / how far it reaches (x, z)
#endif
layout(location = 0) out vec4 fragColor;

#if defined(LIT) && defined(LIGHTS)
vec3 lightFrom(int i, vec3 n) {
    vec3 d = uLightPosition[i] - vWorld;
    float d2 = max(dot(d, d), 1e-8);
    float inv = inversesqrt(d2);
    vec3 toLight = d * inv;
    float r = clamp(1.0 - d2 * inv * uLightInvRange[i], 0.0, 1.0);
    float reach = r * r;
#ifdef SPOTS
    reach *= smoothstep(uLightCosCone[i], uLightCosSoft[i], dot(-toLight, uLightDirection[i]));
#endif
    return uLightColor[i] * (reach * max(dot(n, toLight), 0.0));
}
#endif

void main() {
    vec4 base = uColor;
#ifdef TEXTURED
    base *= texture(uTexture, vUv);
#endif
    vec3 light = vLight;
#if defined(LIT) && defined(LIGHTS)
    // LIGHTS is the count: a constant bound unrolls, so no uniform is indexed at run time.
    vec3 n = normalize(vNormal);
    for (int i = 0; i < LIGHTS; ++i) light += lightFrom(i, n);
#endif
#if defined(LIT) && defined(FLOOR_LIGHT)
    light += 4.0 * texture(uFloorLight, (vWorld.xz - uFloorLightArea.xy) * uFloorLightArea.zw).rgb;
#endif
    vec3 rgb = base.rgb * light;
#ifdef FOG
    rgb = mix(uFogColor, rgb, vFog);
#endif
    fragColor = vec4(clamp(rgb, 0.0, 1.0), max(base.a, uOpaque));
}
)";

// ---- the sky: a full-screen triangle on the far plane, behind everything (variants: TEXTURED,
// STARS) ----
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn where no surface is
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec4 uZenith;
uniform vec4 uHorizon;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColor;      // colour times intensity; black without a sun
uniform float uStars;        // 0..1: how dark the night is
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;

float hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.71, 0.113, 0.419));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
    vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec4 near = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
#ifdef TEXTURED
    vec2 uv = vec2(atan(dir.x, dir.z) / 6.2831853 + 0.5,
                   asin(clamp(dir.y, -1.0, 1.0)) / 3.1415927 + 0.5);
    vec3 rgb = texture(uTexture, uv).rgb * uZenith.rgb;
#else
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 rgb = mix(uHorizon.rgb, uZenith.rgb, sqrt(up));
    // Below the horizon the sky darkens towards the ground.
    rgb = mix(rgb, uHorizon.rgb * 0.55, clamp(-dir.y * 3.0, 0.0, 1.0));
#endif
#ifdef STARS
    vec3 cell = floor(dir * 180.0);
    float star = step(0.9965, hash(cell)) * hash(cell + 7.0);
    rgb += vec3(star * uStars * smoothstep(0.02, 0.25, dir.y));
#endif
    float toSun = max(dot(dir, uSunDirection), 0.0);
    float glow = toSun * toSun;
    glow *= glow;
    glow *= glow;
    glow *= glow;  // toSun to the 16th
    rgb += uSunColor * (glow * glow * glow * 0.25 + smoothstep(0.9990, 0.9995, toSun));
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)";

// ---- particles: camera-facing squares, built on the CPU (variant: TEXTURED) ----
const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uTint;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 c = vColor * uTint;
#ifdef TEXTURED
    c *= texture(uTexture, vUv);
#else
    c.a *= 1.0 - smoothstep(0.6, 1.0, length(vUv * 2.0 - 1.0));  // a soft round dot
#endif
    fragColor = c;
}
)";

// ---- 2D: canvases, labels and overlays in screen pixels ----
const char* kPainterVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Variants: SOLID (plain colours, no texture read), GLYPH (coverage in the texture's red
// channel); neither: the texture's colours. Without a variant, the vertex's mode chooses.
const char* kPainterFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
#if defined(SOLID)
    fragColor = vColor;
#elif defined(GLYPH)
    fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r);
#elif defined(IMAGE)
    fragColor = vColor * texture(uTexture, vUv);
#else
    vec4 t = texture(uTexture, vUv);
    // Mode 0 draws the texture's colours; mode 1 a glyph, whose coverage is the red channel.
    fragColor = vMode < 0.5 ? vColor * t : vec4(vColor.rgb, vColor.a * t.r);
#endif
}
)";

// ---- a picture over the whole viewport: the 3D view, scaled up from its render scale, or the
// kept frame into the window ----
const char* kUpscaleVertex = R"(
out vec2 vUv;
void main() {
    // Two triangles, so that a software rasteriser sees a rectangle and takes its fast path.
    const vec2 corners[6] =
        vec2[](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));
    vec2 p = corners[gl_VertexID];
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The picture is sampled as it is, alpha and all (a 3D view's alpha is 1 throughout, and a kept
// frame's too). A colour built from a sample's parts, as vec4(sample.rgb, 1.0), would do as well,
// but llvmpipe's fast path for a picture drawn into a blue-first framebuffer swaps its red and
// blue. Texel for pixel (a picture of the viewport's own size) the smoothing leaves each texel as
// it is.
const char* kUpscaleFragment = R"(
in vec2 vUv;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv);
}
)";

GLuint compile(GLenum type, const std::string& header, const char* body, const std::string& name,
               std::string* error) {
    GLuint shader = CreateShader(type);
    const char* parts[2] = {header.c_str(), body};
    ShaderSource(shader, 2, parts, nullptr);
    CompileShader(shader);
    GLint ok = 0;
    GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error)
        *error = name + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                 " shader does not compile: " + log.data();
    DeleteShader(shader);
    return 0;
}

}  // namespace

const char* vertexSource(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Lit:
            return kLitVertex;
        case ShaderKind::Sky:
            return kSkyVertex;
        case ShaderKind::Particle:
            return kParticleVertex;
        case ShaderKind::Painter:
            return kPainterVertex;
        case ShaderKind::Upscale:
            return kUpscaleVertex;
    }
    return kLitVertex;
}

const char* fragmentSource(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Lit:
            return kLitFragment;
        case ShaderKind::Sky:
            return kSkyFragment;
        case ShaderKind::Particle:
            return kParticleFragment;
        case ShaderKind::Painter:
            return kPainterFragment;
        case ShaderKind::Upscale:
            return kUpscaleFragment;
    }
    return kLitFragment;
}

std::string versionHeader(bool gles) {
    return std::string(gles ? "#version 300 es\n" : "#version 330 core\n") +
           "precision highp float;\nprecision highp int;\n";
}

Program::~Program() {
    if (id_) DeleteProgram(id_);
}

bool Program::build(const std::string& name, const std::string& header, const char* vertex,
                    const char* fragment, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, header, vertex, name, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, header, fragment, name, error);
    if (!fs) {
        DeleteShader(vs);
        return false;
    }
    GLuint program = CreateProgram();
    AttachShader(program, vs);
    AttachShader(program, fs);
    LinkProgram(program);
    DeleteShader(vs);
    DeleteShader(fs);
    GLint ok = 0;
    GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        if (error) *error = name + " program does not link: " + log.data();
        DeleteProgram(program);
        return false;
    }
    if (id_) DeleteProgram(id_);
    id_ = program;
    uniforms_.clear();
    return true;
}

GLint Program::uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint at = GetUniformLocation(id_, name);
    uniforms_.emplace(name, at);
    return at;
}

}  // namespace furrow::gl
