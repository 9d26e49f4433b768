#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PluginProcessor;
class StateManager;

/*  The visualiser: a view with its own OpenGL context that draws one full-view quad per frame with
    the sphere-scene shaders, fed from the parameters and the engine's live display values, with the
    mask picture laid over it as a child.

    Frames are rendered on the framework's render thread, one per timerCallback (the editor calls it
    from its vertical-blank update; the timer itself never runs) and whenever the framework needs one.
*/
class OpenGLComponent : public juce::Component, private juce::OpenGLRenderer, public juce::Timer
{
public:
    // The two GLSL texts the view compiles, handed to the driver exactly as they are.
    struct ShaderSources
    {
        juce::String vertex;
        juce::String fragment;

        // The sources built into the plug-in.
        static ShaderSources embedded();
    };

    explicit OpenGLComponent (PluginProcessor& processorToShow);

    // A view that compiles other sources than the embedded ones (for tests of build failures).
    OpenGLComponent (PluginProcessor& processorToShow, ShaderSources sourcesToBuild);

    ~OpenGLComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Asks the context for one frame and returns at once.
    void timerCallback() override;

    // Replaces the sources and rebuilds at the next frame in the current context; a build that fails
    // keeps the program the view had.
    void setShaderSources (ShaderSources newSources);

    // The driver's error text from the latest shader build, empty if that build succeeded. A failed
    // build is also written to the debug log in debug builds.
    juce::String getShaderBuildError() const;

    // One step of the shared scene clock: the running time in [0, 100) seconds after an interval of
    // the given length. Intervals that are negative or not finite count as none.
    static float advanceSceneTime (float accumulatedSeconds, float intervalSeconds) noexcept;

private:
    struct Vertex
    {
        float position[3];
        float uv[2];
    };

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void buildShaders();
    void updateUniforms();
    std::vector<Vertex> makeQuadVertices();

    PluginProcessor& processor;
    StateManager* stateManager = nullptr;
    juce::OpenGLContext openGLContext;
    std::unique_ptr<juce::OpenGLShaderProgram> shader;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::vector<Vertex> vertices;
    std::vector<GLuint> indices;
    std::unique_ptr<juce::ImageComponent> mask;

    // Read by paint, which also runs on the message thread when someone takes a snapshot.
    std::atomic<bool> firstFrameDone{ false };

    // Kept in double: the counter counts from boot, where a float no longer resolves a frame.
    std::optional<double> lastFrameTime;

    // Guards the sources and the build error, which the message thread and the render thread share.
    mutable std::mutex sourcesLock;
    ShaderSources sources;
    juce::String shaderBuildError;
    std::atomic<bool> rebuildRequested{ false };

    // Made on the message thread; the render thread only copies it.
    const juce::Component::SafePointer<OpenGLComponent> safeThis{ this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLComponent)
};
