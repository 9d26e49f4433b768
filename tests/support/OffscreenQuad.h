#pragma once

#include <juce_opengl/juce_opengl.h>

#include <vector>

/*  A colour target of its own (an RGBA8 texture behind a framebuffer object) with two triangles
    over the whole of it, positions on attribute 0 and texture coordinates on attribute 1: what a
    full-view shader needs to draw offscreen at a chosen size.

    Needs a current 3.2 core context: create, draw with and destroy it on the context's render
    thread. Construction leaves the target, the quad and a viewport over the target bound.
*/
class OffscreenQuad
{
public:
    OffscreenQuad (int width, int height);
    ~OffscreenQuad();

    // Draws the quad with the program in use.
    void draw() const;

    // The target's pixels, RGBA, row 0 at the bottom.
    std::vector<juce::uint8> readPixels() const;

private:
    int width, height;
    GLuint texture = 0, framebuffer = 0, vertexArray = 0, buffer = 0;

    JUCE_DECLARE_NON_COPYABLE (OffscreenQuad)
};
