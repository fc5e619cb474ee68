#pragma once
// Draws a Frame with OpenGL 3.3 core: the sky, every model batch in one
// instanced call, and additive glow sprites. Needs a current context with GLEW
// initialised.
#include <map>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "render/FrameBuilder.h"
#include "render/Mat4.h"
#include "render/Meshes.h"

namespace Tarnwick::Render {

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool Init(std::string* error);
    // Frees the GPU objects; needs the context still current. The destructor calls it.
    void Release();
    void Draw(const Frame& frame, const MeshLibrary& library, int width, int height);
    // Draws into the named texture, made or resized to the target's size; the
    // screen's view-projection stays as the last Draw left it.
    void DrawToTexture(const Frame& frame, const MeshLibrary& library, const Platform::RenderTexture& target);
    // The GL texture of a target drawn into before; 0 when there is none.
    unsigned TextureOf(const std::string& name) const;
    // Frees targets not drawn into since the last call.
    void ReleaseUnusedTargets();
    // "renderer (version)" of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits) (4.5 (Core Profile) Mesa 22.3.6)".
    std::string rendererString() const;
    const Mat4& viewProjection() const { return viewProjection_; }
    int drawCalls() const { return drawCalls_; }

private:
    struct GpuModel {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct Target {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        bool used = false;
    };
    void Upload(const MeshLibrary& library);
    Mat4 DrawPass(const Frame& frame, const MeshLibrary& library, int width, int height);
    static void Free(Target& target);

    unsigned meshProgram_ = 0, skyProgram_ = 0, glowProgram_ = 0;
    unsigned instanceVbo_ = 0, glowVao_ = 0, glowVbo_ = 0, emptyVao_ = 0;
    std::vector<GpuModel> models_;
    std::map<std::string, Target> targets_;
    Mat4 viewProjection_;
    int drawCalls_ = 0;
    bool ready_ = false;
};

}  // namespace Tarnwick::Render
