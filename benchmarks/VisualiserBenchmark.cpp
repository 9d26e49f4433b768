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

void drawSceneFrames (benchmark::State& state, int vulms)
{
    const auto sources = OpenGLComponent::ShaderSources::embedded();
    juce::OpenGLShaderProgram program (*juce::OpenGLContext::getCurrentContext());

    if (!program.addShader (sources.vertex, GL_VERTEX_SHADER)
        || !program.addShader (sources.fragment, GL_FRAGMENT_SHADER) || !program.link())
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

void VisualiserFrame (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display");
        return;
    }

    Context gl;
    const auto vulms = (int) state.range (0);

    // The benchmark loop runs on the render thread; nothing there needs the message thread.
    gl.context.executeOnGLThread ([&] (juce::OpenGLContext&) { drawSceneFrames (state, vulms); }, true);
}
} // namespace

BENCHMARK (VisualiserFrame)
    ->Arg (0)
    ->Arg (5)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
