/*
 * Draws a Frame with OpenGL 3.3: sky, instanced meshes, then additive glows. Init must succeed
 * before anything is drawn, and all calls need the same current GL context. Draw renders to the
 * window and DrawToTexture to a named off-screen target; both run DrawPass, which first uploads
 * models the library has gained. One instance buffer is shared by all models and refilled for each
 * batch. ReleaseUnusedTargets drops the textures that were not drawn to since its previous call.
 */
#include "render/GlRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>

namespace Tarnwick::Render {

using Platform::Vec3;

namespace {

// Animates bodies without a skeleton: each vertex carries a part number in aTintPart.y, and iPose
// holds the Pose value and a phase in seconds. Parts 4 and 5 swing about height 0.85, parts 2 and
// 3 about 1.45, in opposite directions while running. Attack also leans everything but parts 4 and
// 5; the dead pose tips the body by 1.45 radians, about 83 degrees, lifts it and darkens it.
// Adding 0.5 before int() rounds the floats. aTintPart.x sets how much of the instance colour a
// vertex takes. The pose numbers must match the Pose enum.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec2 aTintPart;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iPose;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vColor;
out vec3 vWorld;
mat3 rotX(float a) { float c = cos(a), s = sin(a); return mat3(1, 0, 0, 0, c, s, 0, -s, c); }
void main() {
    vec3 p = aPos;
    vec3 n = aNormal;
    int part = int(aTintPart.y + 0.5);
    int pose = int(iPose.x + 0.5);
    float ph = iPose.y;
    float ang = 0.0;
    float pivot = 0.0;
    if (part == 4 || part == 5) {
        pivot = 0.85;
        float side = part == 4 ? 1.0 : -1.0;
        if (pose == 1) ang = sin(ph * 9.0) * 0.7 * side;
    } else if (part == 2 || part == 3) {
        pivot = 1.45;
        float side = part == 2 ? 1.0 : -1.0;
        if (pose == 1) ang = -sin(ph * 9.0) * 0.6 * side;
        else if (pose == 2) ang = part == 3 ? (-1.3 + sin(ph * 7.0) * 1.1) : -0.6;
        else ang = sin(ph * 1.7) * 0.06 * side;
    }
    if (ang != 0.0) { mat3 r = rotX(ang); p.y -= pivot; p = r * p; p.y += pivot; n = r * n; }
    if (pose == 1) p.y += abs(sin(ph * 9.0)) * 0.07;
    if (pose == 2 && part != 4 && part != 5) {
        mat3 r = rotX(0.2 + 0.1 * sin(ph * 7.0));
        p = r * (p - vec3(0.0, 0.85, 0.0)) + vec3(0.0, 0.85, 0.0);
        n = r * n;
    }
    if (pose == 3) { mat3 r = rotX(-1.45); p = r * p; n = r * n; p.y += 0.18; }
    vec4 w = iModel * vec4(p, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(iModel) * n;
    vColor = mix(aColor, aColor * iColor.rgb, aTintPart.x) * (pose == 3 ? 0.55 : 1.0);
    gl_Position = uViewProj * w;
}
)";

// uSunDir points the way the light travels, so it is negated before comparing it with the normal.
// Fog grows with distance but covers at most 70 percent: at 400 units f is about 0.63, so about 44
// percent of the fog colour is mixed in.
const char* kMeshFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vColor;
in vec3 vWorld;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uCamPos;
out vec4 frag;
void main() {
    vec3 n = normalize(vNormal);
    float d = max(dot(n, -uSunDir), 0.0);
    vec3 c = vColor * (uAmbient + uSunColor * d);
    float dist = length(vWorld - uCamPos);
    float f = 1.0 - exp(-dist * 0.0025);
    frag = vec4(mix(c, uFogColor, f * 0.7), 1.0);
}
)";

// Builds one oversized triangle from the vertex number alone: (-1,-1), (3,-1) and (-1,3) cover the
// whole screen. Depth 0.999 lies just inside the far plane, so it passes the test against a
// cleared buffer.
const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 frag;
void main() {
    vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w - uCamPos);
    float t = clamp(dir.y * 1.6, 0.0, 1.0);
    vec3 c = mix(uHorizon, uZenith, t);
    c += uSunColor * pow(max(dot(dir, -uSunDir), 0.0), 300.0);
    frag = vec4(c, 1.0);
}
)";

// The two low bits of the vertex number give the four corners of a square. Spanning it with the
// camera's right and up vectors makes it face the viewer, and the radius is half its side.
const char* kGlowVs = R"(#version 330 core
layout(location = 0) in vec4 iCenterRadius;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec2 c = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, (gl_VertexID & 2) == 2 ? 1.0 : -1.0);
    vUv = c;
    vColor = iColor;
    vec3 p = iCenterRadius.xyz + (uRight * c.x + uUp * c.y) * iCenterRadius.w;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// The second factor brings the glow to exactly 0 at the circle's edge, so the square's corners
// don't show. Halfway out, r2 is 0.25 and the strength about 0.28.
const char* kGlowFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 frag;
void main() {
    float r2 = dot(vUv, vUv);
    float a = exp(-r2 * 4.0) * (1.0 - clamp(r2, 0.0, 1.0));
    frag = vec4(vColor.rgb, a);
}
)";

// Returns 0 on failure, with the compiler's log in error if one was given; otherwise the caller
// owns the shader.
unsigned Compile(GLenum type, const char* src, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Link(const char* vs, const char* fs, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) { glDeleteShader(v); return 0; }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Once linked, the program no longer needs its shaders. GL keeps attached ones until the
    // program goes, so deleting them here leaves only the program to manage.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// These helpers set values on the program currently in use, so glUseProgram must come first with
// the same program. A name the shader doesn't use gives location -1, which GL ignores.
void Uniform3(unsigned program, const char* name, Vec3 v) { glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z); }
void Uniform3(unsigned program, const char* name, Platform::Color c, float k = 1) {
    glUniform3f(glGetUniformLocation(program, name), c.r * k, c.g * k, c.b * k);
}
// GL_FALSE means the matrix is passed as stored, column by column.
void UniformMat(unsigned program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m);
}

// Inverse of a general 4x4 (cofactors); used once per frame for the sky.
Mat4 Inverse(const Mat4& a) {
    // r is first filled with the transposed cofactors. The determinant then comes from the first
    // four elements of m and the matching cofactors, and dividing by it finishes the inverse.
    const float* m = a.m;
    Mat4 r;
    float* inv = r.m;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A zero determinant skips the division, which keeps infinities out of the result.
    if (det != 0.0f)
        for (float& v : r.m) v /= det;
    return r;
}

}  // namespace

GlRenderer::~GlRenderer() { Release(); }

void GlRenderer::Release() {
    // The flag makes a second call harmless, so Release can be called early and again by the
    // destructor. The GL context must still be current at that point.
    if (!ready_) return;
    ready_ = false;
    for (GpuModel& m : models_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &glowVbo_);
    glDeleteVertexArrays(1, &glowVao_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(skyProgram_);
    glDeleteProgram(glowProgram_);
    // Emptying the list matters beyond cleanup: Upload counts from its size, so after a new Init
    // it starts again with the first model.
    models_.clear();
    for (auto& [name, target] : targets_) Free(target);
    targets_.clear();
}

bool GlRenderer::Init(std::string* error) {
    // All three are built before the check, so if several fail, error holds the message of the
    // last one.
    meshProgram_ = Link(kMeshVs, kMeshFs, error);
    skyProgram_ = Link(kSkyVs, kSkyFs, error);
    glowProgram_ = Link(kGlowVs, kGlowFs, error);
    if (!meshProgram_ || !skyProgram_ || !glowProgram_) return false;
    glGenBuffers(1, &instanceVbo_);
    // The sky has no vertex data, but a core profile refuses to draw without a bound vertex array,
    // so an empty one is kept for it.
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &glowVao_);
    glGenBuffers(1, &glowVbo_);
    glBindVertexArray(glowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, glowVbo_);
    glEnableVertexAttribArray(0);
    // A glow takes 8 floats: centre and radius, then colour. DrawPass writes them in this order,
    // so the two must change together.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    // Divisor 1 advances the attribute once per instance, so all four corners share one glow's
    // values.
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(1, 1);
    glBindVertexArray(0);
    ready_ = true;
    return true;
}

std::string GlRenderer::rendererString() const {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        // glGetString gives null when there is no usable context; "?" then stands in, since a
        // std::string can't be built from null.
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_RENDERER) + " (OpenGL " + str(GL_VERSION) + ")";
}

void GlRenderer::Upload(const MeshLibrary& library) {
    // Model n of the library becomes entry n of models_, which is how a batch's model number finds
    // its buffers. Only models beyond the current count are sent, so a mesh changed after its
    // upload keeps its old shape on the GPU.
    while (static_cast<int>(models_.size()) < library.modelCount()) {
        const MeshData& mesh = library.model(static_cast<int>(models_.size())).mesh;
        GpuModel g;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                     GL_STATIC_DRAW);
        // The vertex array remembers this index buffer binding, so it must be made while g.vao is
        // bound and not undone before the array is unbound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        const GLsizei vs = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, tint)));
        // Each attribute pointer captures the buffer bound when it is set. Switching here makes
        // attributes 4 to 9 read the shared instance buffer, while 0 to 3 keep the model's own
        // vertices.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const GLsizei is = sizeof(InstanceData);
        // A mat4 attribute takes four locations, one per column of 16 bytes: column 2 is location
        // 6 at offset 32 within the matrix.
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(static_cast<GLuint>(4 + c));
            glVertexAttribPointer(static_cast<GLuint>(4 + c), 4, GL_FLOAT, GL_FALSE, is,
                                  reinterpret_cast<void*>(offsetof(InstanceData, model) + sizeof(float) * 4 * static_cast<std::size_t>(c)));
            glVertexAttribDivisor(static_cast<GLuint>(4 + c), 1);
        }
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, is, reinterpret_cast<void*>(offsetof(InstanceData, color)));
        glVertexAttribDivisor(8, 1);
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, is, reinterpret_cast<void*>(offsetof(InstanceData, pose)));
        glVertexAttribDivisor(9, 1);
        glBindVertexArray(0);
        g.indexCount = static_cast<int>(mesh.indices.size());
        models_.push_back(g);
    }
}

void GlRenderer::Draw(const Frame& frame, const MeshLibrary& library, int width, int height) {
    // The count starts over with each screen draw; texture passes made afterwards add to it,
    // earlier ones are lost.
    drawCalls_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Only the screen pass stores its matrix, so views drawn into textures don't disturb it.
    viewProjection_ = DrawPass(frame, library, width, height);
}

void GlRenderer::Free(Target& t) {
    // Names of 0 are skipped, which lets a partly built target be freed. The reset afterwards
    // turns a second Free into a no-op and makes DrawToTexture build the target again.
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

void GlRenderer::DrawToTexture(const Frame& frame, const MeshLibrary& library, const Platform::RenderTexture& target) {
    if (target.name.empty() || target.width <= 0 || target.height <= 0 || !ready_) return;
    // Sizes are capped at 4096 per side, and the capped values are what later calls compare with,
    // so an oversized request doesn't rebuild the target every time.
    const int w = std::min(target.width, 4096), h = std::min(target.height, 4096);
    Target& t = targets_[target.name];
    if (t.fbo && (t.width != w || t.height != h)) Free(t);
    if (!t.fbo) {
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, and this texture has none; without this
        // line it would count as incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            // The GL objects go first, then the map entry. t refers into that entry, so it must
            // not be used after the erase.
            Free(t);
            targets_.erase(target.name);
            return;
        }
        // The size is recorded once the framebuffer has proved complete.
        t.width = w;
        t.height = h;
    }
    t.used = true;
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    DrawPass(frame, library, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns 0 for a name that has not been drawn to. The texture stays owned by the renderer and its
// number changes when the target is resized or released, so callers should ask again rather than
// keep it.
unsigned GlRenderer::TextureOf(const std::string& name) const {
    auto it = targets_.find(name);
    return it == targets_.end() ? 0u : it->second.color;
}

void GlRenderer::ReleaseUnusedTargets() {
    for (auto it = targets_.begin(); it != targets_.end();) {
        // A target drawn since the last call has its mark cleared and survives; one without a mark
        // is freed. It suits one call per frame, after the texture passes.
        if (!it->second.used) {
            Free(it->second);
            it = targets_.erase(it);
        } else {
            // Clearing the mark makes the target earn its place again before the next call.
            it->second.used = false;
            ++it;
        }
    }
}

Mat4 GlRenderer::DrawPass(const Frame& frame, const MeshLibrary& library, int width, int height) {
    Upload(library);
    glViewport(0, 0, width, height);
    // The state is set afresh on every pass, since other drawing in the same context may have
    // changed it.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so writing must be on before the clear or old depth values
    // would survive.
    glDepthMask(GL_TRUE);
    if (frame.sky) glClearColor(0, 0, 0, 1);
    else glClearColor(frame.background.r, frame.background.g, frame.background.b, frame.background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const CameraView& cam = frame.camera;
    // A height of 0, as with a minimised window, would otherwise divide by zero.
    float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const Mat4 viewProjection =
        Mat4::Perspective(cam.fieldOfView, aspect, cam.nearClip, cam.farClip) * Mat4::View(cam.position, cam.rotation);
    const Environment& env = frame.environment;
    // Variant 1 selects the dusk colours; every other value gets the daytime set.
    const bool dusk = env.skyVariant == 1;
    const Platform::Color zenith = dusk ? Platform::Color{0.2f, 0.17f, 0.4f, 1} : Platform::Color{0.3f, 0.52f, 0.9f, 1};
    const Platform::Color horizon = dusk ? Platform::Color{0.93f, 0.55f, 0.36f, 1} : Platform::Color{0.74f, 0.85f, 0.95f, 1};
    const Platform::Color ambient = dusk ? Platform::Color{0.3f, 0.24f, 0.32f, 1} : Platform::Color{0.4f, 0.42f, 0.46f, 1};
    Vec3 sun = env.sunDirection.normalized();

    if (frame.sky) {
        // The sky writes no depth, so meshes drawn later cover it whatever their distance.
        glDepthMask(GL_FALSE);
        glUseProgram(skyProgram_);
        UniformMat(skyProgram_, "uInvViewProj", Inverse(viewProjection));
        Uniform3(skyProgram_, "uCamPos", cam.position);
        Uniform3(skyProgram_, "uZenith", zenith);
        Uniform3(skyProgram_, "uHorizon", horizon);
        Uniform3(skyProgram_, "uSunDir", sun);
        Uniform3(skyProgram_, "uSunColor", env.lightColor, env.lightIntensity);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls_;
        glDepthMask(GL_TRUE);
    }

    glUseProgram(meshProgram_);
    UniformMat(meshProgram_, "uViewProj", viewProjection);
    Uniform3(meshProgram_, "uSunDir", sun);
    // Meshes get three quarters of the sun's strength, because ambient light is added on top in
    // the shader.
    Uniform3(meshProgram_, "uSunColor", env.lightColor, env.lightIntensity * 0.75f);
    Uniform3(meshProgram_, "uAmbient", ambient);
    // Fog takes the horizon colour, so distant objects fade towards the sky behind them.
    Uniform3(meshProgram_, "uFogColor", horizon);
    Uniform3(meshProgram_, "uCamPos", cam.position);
    // glBufferData below fills whatever is bound here. Binding a vertex array doesn't change this
    // binding, so once before the loop is enough.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (const Batch& b : frame.batches) {
        // Skips batches with nothing to draw and model numbers that have no uploaded buffers,
        // which would index outside models_.
        if (b.instances.empty() || b.model < 0 || b.model >= static_cast<int>(models_.size())) continue;
        // The buffer gets new storage for each batch, and draws already issued still use their old
        // data. The attribute pointers refer to the buffer by name, so they stay valid.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.instances.size() * sizeof(InstanceData)),
                     b.instances.data(), GL_STREAM_DRAW);
        const GpuModel& g = models_[static_cast<std::size_t>(b.model)];
        glBindVertexArray(g.vao);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.instances.size()));
        ++drawCalls_;
    }

    if (!frame.glows.empty()) {
        std::vector<float> data;
        data.reserve(frame.glows.size() * 8);
        for (const GlowSprite& g : frame.glows)
            data.insert(data.end(), {g.position.x, g.position.y, g.position.z, g.radius, g.color.r, g.color.g, g.color.b, 1});
        glEnable(GL_BLEND);
        // Additive blending gives the same sum in any order, so the glows need no sorting.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        // Glows are still tested against the meshes' depth but write none, so a near one doesn't
        // hide those behind it.
        glDepthMask(GL_FALSE);
        glUseProgram(glowProgram_);
        UniformMat(glowProgram_, "uViewProj", viewProjection);
        Uniform3(glowProgram_, "uRight", cam.rotation * Vec3::right());
        Uniform3(glowProgram_, "uUp", cam.rotation * Vec3::up());
        glBindVertexArray(glowVao_);
        glBindBuffer(GL_ARRAY_BUFFER, glowVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(frame.glows.size()));
        ++drawCalls_;
        // Depth writing and blending are put back, so later drawing doesn't inherit the glow
        // settings.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // Unbinding keeps later GL code from altering these arrays by accident.
    glBindVertexArray(0);
    glUseProgram(0);
    return viewProjection;
}

}  // namespace Tarnwick::Render
