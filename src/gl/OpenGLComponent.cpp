#include "gl/OpenGLComponent.h"

#include "core/ParameterTable.h"
#include "core/PluginProcessor.h"
#include "core/StateManager.h"
#include "gui/ControlGeometry.h"

#include <VulmerImages.h>
#include <VulmerShaders.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

using namespace juce::gl;

namespace
{
// One scene clock and one jitter source for every view in the process, so that an editor opened
// again continues where the last one stopped. Only render threads touch them.
std::atomic<float> sceneTime{ 0.0f };

float nextJitter()
{
    static std::mutex generatorLock;
    static std::mt19937 generator{ std::random_device{}() };

    std::uint32_t x;
    {
        const std::lock_guard<std::mutex> lock (generatorLock);
        x = (std::uint32_t) generator();
    }

    // The top 24 bits on a grid of 2^-24: every value is exact in a float, and 0.5 is never reached.
    return -0.5f + (float) (x >> 8) * 0x1.0p-24f;
}

// Host automation and a stalled engine can hand over anything; the shader only ever sees a value
// inside the range it was made for.
float finiteWithin (float value, float low, float high, float fallback) noexcept
{
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}

float trackPosition (float hz, float fallback) noexcept
{
    return finiteWithin (ControlGeometry::frequencyToPosition (hz), 0.0f, 1.0f, fallback);
}

juce::String embeddedText (const char* data, int size) { return juce::String::fromUTF8 (data, size); }
} // namespace

//==============================================================================
OpenGLComponent::ShaderSources OpenGLComponent::ShaderSources::embedded()
{
    return { embeddedText (VulmerShaders::BasicVertex, VulmerShaders::BasicVertexSize),
             embeddedText (VulmerShaders::BasicFragment, VulmerShaders::BasicFragmentSize) };
}

OpenGLComponent::OpenGLComponent (PluginProcessor& processorToShow)
    : OpenGLComponent (processorToShow, ShaderSources::embedded())
{
}

OpenGLComponent::OpenGLComponent (PluginProcessor& processorToShow, ShaderSources sourcesToBuild)
    : processor (processorToShow)
    , stateManager (processorToShow.stateManager.get())
    , sources (std::move (sourcesToBuild))
{
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    openGLContext.setRenderer (this);
    openGLContext.attachTo (*this);
    openGLContext.setContinuousRepainting (false);
    openGLContext.setComponentPaintingEnabled (true);
    openGLContext.setSwapInterval (1);

    mask = std::make_unique<juce::ImageComponent> ("UI Mask");
    juce::MemoryInputStream maskBytes (
        VulmerImages::visualiser_mask_png, (size_t) VulmerImages::visualiser_mask_pngSize, false);
    juce::PNGImageFormat png;
    mask->setImage (png.decodeImage (maskBytes), juce::RectanglePlacement::stretchToFit);
    mask->setOpaque (false);
    addAndMakeVisible (*mask);

    setOpaque (false);
}

OpenGLComponent::~OpenGLComponent()
{
    openGLContext.setContinuousRepainting (false);
    openGLContext.detach();
}

//==============================================================================
void OpenGLComponent::paint (juce::Graphics& g)
{
    // Until the first frame the editor shows through, tinted, instead of an undefined surface.
    if (!firstFrameDone.load())
        g.fillAll (juce::Colour (0x80006400));
}

void OpenGLComponent::resized() { mask->setBounds (getLocalBounds()); }

void OpenGLComponent::timerCallback() { openGLContext.triggerRepaint(); }

void OpenGLComponent::setShaderSources (ShaderSources newSources)
{
    {
        const std::lock_guard<std::mutex> lock (sourcesLock);
        sources = std::move (newSources);
    }

    rebuildRequested = true;
    openGLContext.triggerRepaint();
}

juce::String OpenGLComponent::getShaderBuildError() const
{
    const std::lock_guard<std::mutex> lock (sourcesLock);
    return shaderBuildError;
}

float OpenGLComponent::advanceSceneTime (float accumulatedSeconds, float intervalSeconds) noexcept
{
    if (!(std::isfinite (intervalSeconds) && intervalSeconds > 0.0f))
        intervalSeconds = 0.0f;

    const auto next = std::fmod (accumulatedSeconds + intervalSeconds, 100.0f);
    return next >= 0.0f && next < 100.0f ? next : 0.0f;
}

//==============================================================================
void OpenGLComponent::newOpenGLContextCreated()
{
    buildShaders();

    glGenVertexArrays (1, &vertexArray);
    glGenBuffers (1, &vertexBuffer);
    glGenBuffers (1, &indexBuffer);

    vertices = makeQuadVertices();
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (
        GL_ARRAY_BUFFER, (GLsizeiptr) (vertices.size() * sizeof (Vertex)), vertices.data(), GL_STATIC_DRAW);

    static_assert (sizeof (Vertex) == 20, "the vertex layout below assumes tightly packed floats");
    glBindVertexArray (vertexArray);
    glVertexAttribPointer (
        0, 3, GL_FLOAT, GL_FALSE, sizeof (Vertex), (const void*) offsetof (Vertex, position));
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (1, 2, GL_FLOAT, GL_FALSE, sizeof (Vertex), (const void*) offsetof (Vertex, uv));
    glEnableVertexAttribArray (1);

    // Bound while the vertex array is, so that the array records it as its element buffer.
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    indices = { 0, 1, 2, 1, 2, 3 };
    glBufferData (GL_ELEMENT_ARRAY_BUFFER,
                  (GLsizeiptr) (indices.size() * sizeof (GLuint)),
                  indices.data(),
                  GL_STATIC_DRAW);

    // The framework draws the component layer with its own arrays; leave ours untouched by it.
    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

void OpenGLComponent::renderOpenGL()
{
    const auto scale = (float) openGLContext.getRenderingScale();
    const auto w = (float) getWidth() * scale;
    const auto h = (float) getHeight() * scale;

    glViewport (0, 0, juce::roundToInt (w), juce::roundToInt (h));
    juce::OpenGLHelpers::clear (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    if (rebuildRequested.exchange (false))
        buildShaders();

    // Without a program (the first build failed) the view stays cleared and the editor carries on.
    if (shader != nullptr)
    {
        shader->use();
        shader->setUniform ("iResolution", w, h);
        updateUniforms();

        const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        const auto interval = lastFrameTime.has_value() ? (float) (now - *lastFrameTime) : 0.0f;
        lastFrameTime = now;

        // Another view may be advancing the same clock on its own render thread.
        auto time = sceneTime.load (std::memory_order_relaxed);
        float next;

        do
            next = advanceSceneTime (time, interval);
        while (!sceneTime.compare_exchange_weak (time, next, std::memory_order_relaxed));

        if (const auto location = shader->getUniformIDFromName ("iTime"); location >= 0)
            glUniform1f (location, next);

        glBindVertexArray (vertexArray);
        glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawElements (GL_TRIANGLES, (GLsizei) indices.size(), GL_UNSIGNED_INT, nullptr);
    }

    glBindVertexArray (0);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);

    if (!firstFrameDone.exchange (true))
    {
        // From now on the frame covers the whole view, so the editor need not paint behind it.
        juce::MessageManager::callAsync (
            [view = safeThis]
            {
                if (auto* v = view.getComponent())
                    v->setOpaque (true);
            });
    }
}

void OpenGLComponent::openGLContextClosing()
{
    // GL names belong to the context that made them: give them back while it is still current, so
    // that nothing of it is used or deleted from the next one.
    shader.reset();

    if (indexBuffer != 0)
        glDeleteBuffers (1, &indexBuffer);

    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);

    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);

    indexBuffer = vertexBuffer = vertexArray = 0;
}

//==============================================================================
void OpenGLComponent::buildShaders()
{
    ShaderSources toBuild;
    {
        const std::lock_guard<std::mutex> lock (sourcesLock);
        toBuild = sources;
    }

    auto program = std::make_unique<juce::OpenGLShaderProgram> (openGLContext);
    const auto built = program->addShader (toBuild.vertex, GL_VERTEX_SHADER)
                       && program->addShader (toBuild.fragment, GL_FRAGMENT_SHADER) && program->link();

    juce::String error;

    if (built)
    {
        shader = std::move (program);
    }
    else
    {
        // The driver's log is all a shader author gets to see of a mistake; the view keeps drawing
        // with the program it had.
        error = program->getLastError();
        DBG ("vulmer: shader build failed: " << error);
    }

    const std::lock_guard<std::mutex> lock (sourcesLock);
    shaderBuildError = error;
}

void OpenGLComponent::updateUniforms()
{
    const auto vulms = finiteWithin (stateManager->getParameterValue (VULMS), 0.0f, 5.0f, 0.0f);
    shader->setUniform ("iVulms", (GLint) vulms);

    shader->setUniform ("iVulmage", finiteWithin (processor.getVulmagePhase(), 0.0f, 1.0f, 0.0f));
    shader->setUniform ("iFeed", finiteWithin (stateManager->getParameterValue (FEED), -0.95f, 0.95f, 0.0f));

    if (const auto location = shader->getUniformIDFromName ("flangerLFO"); location >= 0)
    {
        GLfloat lfo[PluginProcessor::numVoices];

        for (int voice = 0; voice < PluginProcessor::numVoices; ++voice)
            lfo[voice] = finiteWithin (processor.getLfoValue (voice), 0.0f, 1.0f, 0.0f);

        glUniform1fv (location, PluginProcessor::numVoices, lfo);
    }

    // An unreadable end of the range falls back to that end's own extreme.
    shader->setUniform ("iSlider",
                        trackPosition (stateManager->getParameterValue (MIN), 0.0f),
                        trackPosition (stateManager->getParameterValue (MAX), 1.0f));

    shader->setUniform ("iRandom", nextJitter());
}

std::vector<OpenGLComponent::Vertex> OpenGLComponent::makeQuadVertices()
{
    return {
        { { -1.0f, -1.0f, 0.0f }, { 0.0f, 0.0f } },
        { { -1.0f, 1.0f, 0.0f }, { 0.0f, 1.0f } },
        { { 1.0f, -1.0f, 0.0f }, { 1.0f, 0.0f } },
        { { 1.0f, 1.0f, 0.0f }, { 1.0f, 1.0f } },
    };
}
