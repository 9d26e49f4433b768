#include "OffscreenQuad.h"
#include "gl/OpenGLComponent.h"

#include <benchmark/benchmark.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>

using namespace juce::gl;

// One frame of the visualiser's scene at the view's size, 270 x 180: the embedded shaders drawn over
// an offscreen target of that size, the driver waited for at the end of every frame. With a
// software renderer the rasteriser's worker threads do the work, so the CPU figure is the whole
// process's CPU time per frame. Needs a display (scripts/with-display.sh gives one).
namespace
{
constexpr int viewWidth = 270;
constexpr int viewHeight = 180;

struct NoRenderer : juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}
};

// A 3.2 core context on a small window of its own; work handed to it runs on its render thread.
struct Context
{
    Context()
    {
        host.setSize (viewWidth, viewHeight);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        context.setRenderer (&renderer);
        context.setComponentPaintingEnabled (false);
        context.setContinuousRepainting (false);
        context.attachTo (host);
        host.addToDesktop (0);
        host.setVisible (true);
    }

    ~Context()
    {
        context.detach();
        host.removeFromDesktop();
    }

    NoRenderer renderer;
    juce::Component host;
    juce::OpenGLContext context;
};

// The peer's fragment shader: one flat colour, so a frame costs only the fixed work around the
// scene (uniforms, the quad, the rasteriser's pass over the target and the wait for the driver).
const char* const flatFragment = "#version 330 core\n"
                                 "out vec4 fragColor;\n"
                                 "void main() { fragColor = vec4 (0.2, 0.25, 0.3, 1.0); }\n";

void drawSceneFrames (benchmark::State& state, const juce::String& fragment, int vulms)
{
    const auto sources = OpenGLComponent::ShaderSources::embedded();
    juce::OpenGLShaderProgram program (*juce::OpenGLContext::getCurrentContext());

    if (!program.addShader (sources.vertex, GL_VERTEX_SHADER)
        || !program.addShader (fragment, GL_FRAGMENT_SHADER) || !program.link())
    {
        state.SkipWithError (program.getLastError().toRawUTF8());
        return;
    }

    const OffscreenQuad target (viewWidth, viewHeight);

    program.use();
    const GLfloat lfo[] = { 0.1f, 0.5f, 0.9f, 0.3f, 0.7f };
    program.setUniform ("iResolution", (GLfloat) viewWidth, (GLfloat) viewHeight);
    program.setUniform ("iVulms", vulms);
    program.setUniform ("iVulmage", 0.3f);
    program.setUniform ("iFeed", 0.5f);
    program.setUniform ("flangerLFO", lfo, 5);
    program.setUniform ("iSlider", 0.0f, 1.0f);
    program.setUniform ("iRandom", 0.1f);

    float time = 0.0f;

    for (auto _ : state)
    {
        time = OpenGLComponent::advanceSceneTime (time, 1.0f / 60.0f);
        program.setUniform ("iTime", time);
        target.draw();
        glFinish();
    }

    state.counters["frames_per_second"] =
        benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);

    glUseProgram (0);
}

void drawFramesOnRenderThread (benchmark::State& state, const juce::String& fragment, int vulms)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display");
        return;
    }

    Context gl;

    // The benchmark loop runs on the render thread; nothing there needs the message thread.
    gl.context.executeOnGLThread ([&] (juce::OpenGLContext&) { drawSceneFrames (state, fragment, vulms); },
                                  true);
}

void VisualiserFrame (benchmark::State& state)
{
    drawFramesOnRenderThread (
        state, OpenGLComponent::ShaderSources::embedded().fragment, (int) state.range (0));
}

void PeerVisualiserFrame (benchmark::State& state) { drawFramesOnRenderThread (state, flatFragment, 0); }
} // namespace

BENCHMARK (VisualiserFrame)
    ->Arg (0)
    ->Arg (5)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK (PeerVisualiserFrame)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
