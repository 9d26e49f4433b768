#pragma once

#include "gui/PreparedPicture.h"
#include "gui/QueuedWindowEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class DualSlider;
class FilmStrip;
class Image;
class OpenGLComponent;
class ParameterSlider;
class PluginProcessor;
class StateManager;

/*  The plug-in's editor: the background artwork with every control, the overlays and the visualiser
    laid over it at fixed places, and a link to the maker's web page over the logo.

    The editor itself never edits a parameter. Once per vertical blank it turns the state manager's
    change flags into repaints of the controls registered for them, marks the preset as modified,
    shows the free or the tempo-synced controls as SYNC says, and drives the visualiser's frames.
*/
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit AudioPluginAudioProcessorEditor (PluginProcessor& processor);
    ~AudioPluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The per-frame update, run on the message thread at every vertical blank of the display. */
    void updateOnVBlank();

    /** Repaints the whole editor 100 ms from now; the range control asks for it after a reset. */
    void scheduleRepaint();

    /** Visualiser frames are triggered at most once per 1/60 s over all editors of the module
        together. Returns whether a blank at nowSeconds (a monotonic clock) may trigger one, and
        if so counts it as the latest trigger. */
    static bool claimVisualiserFrame (double nowSeconds) noexcept;

private:
    void deferredRepaint();

    std::unique_ptr<OpenGLComponent> openGLComponent;
    [[maybe_unused]] PluginProcessor& pluginProcessor;
    StateManager* stateManager;
    std::unique_ptr<ParameterSlider> vulmsSlider;
    std::unique_ptr<ParameterSlider> feedSlider;
    std::unique_ptr<ParameterSlider> rateSlider;
    std::unique_ptr<ParameterSlider> rateSyncSlider;
    std::unique_ptr<ParameterSlider> spreadSlider;
    std::unique_ptr<ParameterSlider> spreadSyncSlider;
    std::unique_ptr<ParameterSlider> stereoSlider;
    std::unique_ptr<ParameterSlider> vulmageSlider;
    std::unique_ptr<ParameterSlider> vulmageSyncSlider;
    std::unique_ptr<ParameterSlider> dryWetSlider;
    std::unique_ptr<ParameterSlider> syncSlider;
    std::unique_ptr<DualSlider> rangeSlider;
    std::unique_ptr<FilmStrip> filmStrip;
    std::unique_ptr<Image> syncOnImage;
    std::unique_ptr<Image> stereoOnImage;
    std::unique_ptr<Image> rangeImage;
    juce::Image background;
    PreparedPicture shownBackground;
    std::unique_ptr<juce::VBlankAttachment> vblankAttachment;
    juce::HyperlinkButton linkButton;
    QueuedWindowEvents queuedWindowEvents;

    // Seconds on the monotonic clock; shared by every editor of the module, zero at load so that
    // the first update triggers a frame. Touched on the message thread only.
    static double lastVisualiserTrigger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
