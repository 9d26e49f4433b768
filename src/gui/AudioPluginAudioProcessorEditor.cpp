/*
 * The constructor builds every child control, overlay and the visualiser once, fixes their
 * stacking there, and resized places them from the shared layout table. After that, all periodic
 * work runs through the vertical-blank attachment, which calls updateOnVBlank. That call rations
 * visualiser frames through the static claimVisualiserFrame clock and turns the state manager's
 * per-parameter change flags into repaints. It also flushes the preset-modified mark and swaps the
 * free and tempo-synced controls according to SYNC. A reset of the range control goes through
 * scheduleRepaint, which repaints the whole editor after a delay, and only if the editor still
 * exists.
 */
#include "gui/AudioPluginAudioProcessorEditor.h"

#include "VulmerImages.h"
#include "core/ParameterTable.h"
#include "core/PluginProcessor.h"
#include "core/StateManager.h"
#include "gl/OpenGLComponent.h"
#include "gui/ControlGeometry.h"
#include "gui/DualSlider.h"
#include "gui/FilmStrip.h"
#include "gui/Image.h"
#include "gui/ParameterSlider.h"

#include <cmath>

namespace
{
// The maker's page, opened by the invisible link over the logo.
const char* const makerWebPage = "https://kestro.audio/vulmer";

namespace layout = ControlGeometry::Editor;

// Minimum gap between triggered frames, measured from the previous trigger. On a 144 Hz display,
// blanks come about 6.94 ms apart. After a trigger at 0 ms, the blanks at 6.94 and 13.9 ms are
// refused and the one at 20.8 ms triggers, so about 48 frames are drawn per second.
constexpr double visualiserFrameInterval = 1.0 / 60.0;
// The delay scheduleRepaint waits before repainting the whole editor.
constexpr int rangeResetRepaintDelayMs = 100;
} // namespace

double AudioPluginAudioProcessorEditor::lastVisualiserTrigger = 0.0;

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (PluginProcessor& processor)
    : juce::AudioProcessorEditor (processor)
    , pluginProcessor (processor)
    , stateManager (processor.stateManager.get())
    // Given its address here rather than by setURL later, which leaves the button in the same
    // state: JUCE 7.0.5's URL assignment copies the empty post data with a memcpy from a null
    // pointer, which the undefined-behaviour sanitizer reports.
    , linkButton (juce::String(), juce::URL (makerWebPage))
{
    // Added before any control, so it starts at the bottom; each child sent toBack later ends up
    // beneath it.
    openGLComponent = std::make_unique<OpenGLComponent> (processor);
    addAndMakeVisible (*openGLComponent);

    background =
        juce::ImageCache::getFromMemory (VulmerImages::background_png, VulmerImages::background_pngSize);

    // Only the VULMS and DRYWET sliders are set to show a numeric value.
    vulmsSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::VULMS);
    vulmsSlider->showNumericValue = true;
    feedSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::FEED);
    rateSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::RATE);
    rateSyncSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::RATE_SYNC);
    spreadSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::SPREAD);
    spreadSyncSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::SPREAD_SYNC);
    stereoSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::STEREO);
    vulmageSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::VULMAGE);
    vulmageSyncSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::VULMAGE_SYNC);
    dryWetSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::DRYWET);
    dryWetSlider->showNumericValue = true;
    syncSlider = std::make_unique<ParameterSlider> (stateManager, ParameterIndex::SYNC);

    // One control edits two parameters, MIN and MAX.
    rangeSlider = std::make_unique<DualSlider> (stateManager, ParameterIndex::MIN, ParameterIndex::MAX);
    rangeSlider->onChange = [this] { scheduleRepaint(); };

    stereoSlider->setStyle (ParameterSlider::InvisibleToggle);
    syncSlider->setStyle (ParameterSlider::InvisibleToggle);
    vulmageSlider->setStyle (ParameterSlider::CurvedFader);
    vulmageSyncSlider->setStyle (ParameterSlider::CurvedFader);

    // The order of these steps is the stacking order: a child added while always-on-top children
    // exist goes below them, and each toBack puts a child below all the others.
    for (juce::Component* control : std::initializer_list<juce::Component*>{ vulmsSlider.get(),
                                                                             feedSlider.get(),
                                                                             rateSlider.get(),
                                                                             spreadSlider.get(),
                                                                             stereoSlider.get(),
                                                                             vulmageSlider.get(),
                                                                             dryWetSlider.get(),
                                                                             syncSlider.get(),
                                                                             rangeSlider.get() })
        addAndMakeVisible (control);

    // The synced variants start hidden; updateOnVBlank shows them or their free counterparts on
    // every blank.
    addChildComponent (*rateSyncSlider);
    addChildComponent (*spreadSyncSlider);
    addChildComponent (*vulmageSyncSlider);

    // From here on, any child added without always-on-top goes below these two, which includes the
    // film strip, the overlays and the link button.
    feedSlider->setAlwaysOnTop (true);
    rangeSlider->setAlwaysOnTop (true);

    // Each toBack goes under the previous one, so from the bottom the final order is
    // stereoOnImage, syncOnImage, filmStrip, dryWetSlider, vulmsSlider, then the visualiser and
    // the rest.
    vulmsSlider->toBack();
    dryWetSlider->toBack();

    filmStrip = std::make_unique<FilmStrip> (stateManager);
    addAndMakeVisible (*filmStrip);
    filmStrip->toBack();

    syncOnImage = std::make_unique<Image> (stateManager, Image::syncOn, nullptr);
    addAndMakeVisible (*syncOnImage);
    syncOnImage->toBack();

    stereoOnImage = std::make_unique<Image> (stateManager, Image::stereoOn, nullptr);
    addAndMakeVisible (*stereoOnImage);
    stereoOnImage->toBack();

    // Added without toBack, so it sits above the ordinary children but below the feed and range
    // controls.
    rangeImage = std::make_unique<Image> (stateManager, Image::rangeGraphic, rangeSlider.get());
    addAndMakeVisible (*rangeImage);

    // setSize runs resized, which needs every child above; linkButton is a member, so its bounds
    // can be set before it is added.
    setSize (layout::width, layout::height);
    setResizable (false, false);

    // Created after setSize, so the first blank update finds every child already built and placed.
    vblankAttachment = std::make_unique<juce::VBlankAttachment> (this, [this] { updateOnVBlank(); });

    addAndMakeVisible (linkButton);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor() = default;

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The picture is opaque and covers the whole window, so nothing is filled beneath it.
    g.setOpacity (1.0f);

    shownBackground.draw (
        g, background, VulmerImages::background_png, background.getBounds(), getLocalBounds());
}

void AudioPluginAudioProcessorEditor::resized()
{
    // Each synced slider shares its free counterpart's bounds, so swapping visibility keeps the
    // control in the same place.
    openGLComponent->setBounds (layout::openGLView);
    vulmsSlider->setBounds (layout::vulmsSlider);
    feedSlider->setBounds (layout::feedSlider);
    rateSlider->setBounds (layout::rateSlider);
    rateSyncSlider->setBounds (layout::rateSlider);
    spreadSlider->setBounds (layout::spreadSlider);
    spreadSyncSlider->setBounds (layout::spreadSlider);
    dryWetSlider->setBounds (layout::dryWetSlider);
    rangeSlider->setBounds (layout::rangeSlider);
    syncSlider->setBounds (layout::syncSlider);
    stereoSlider->setBounds (layout::stereoSlider);
    vulmageSlider->setBounds (layout::vulmageSlider);
    vulmageSyncSlider->setBounds (layout::vulmageSlider);
    filmStrip->setBounds (layout::filmStrip);
    syncOnImage->setBounds (layout::syncOnImage);
    stereoOnImage->setBounds (layout::stereoOnImage);
    rangeImage->setBounds (layout::rangeImage);
    linkButton.setBounds (layout::linkButton);
}

// Example: with the last trigger at 1.000 s, a blank at 1.010 s gives 0.010 < 0.0167 and is
// refused. A blank at 1.020 s passes, and 1.020 becomes the new reference.
bool AudioPluginAudioProcessorEditor::claimVisualiserFrame (double nowSeconds) noexcept
{
    // A blank that comes too soon leaves the time where it was, so frames keep to 1/60 s on average
    // whatever the display's rate.
    if (nowSeconds - lastVisualiserTrigger < visualiserFrameInterval)
        return false;

    lastVisualiserTrigger = nowSeconds;
    return true;
}

void AudioPluginAudioProcessorEditor::updateOnVBlank()
{
    // The counter is in milliseconds and is scaled to seconds. timerCallback only queues a frame,
    // so the rest of this update is not held up by rendering.
    if (claimVisualiserFrame (juce::Time::getMillisecondCounterHiRes() * 0.001))
        openGLComponent->timerCallback();

    // Every parameter is checked on every blank; only the controls registered as repaint listeners
    // of a flagged parameter are repainted.
    for (int index = 0; index < ParameterTable::numParameters; ++index)
        if (stateManager->consumeParameterChanged (index))
            for (auto* component : stateManager->getRepaintListeners (index))
                component->repaint();

    // Called on every blank, whether or not any flag was set.
    stateManager->flushPresetModified();

    // A value that does not compare (NaN) counts as off.
    const auto sync = stateManager->getParameterValue (ParameterIndex::SYNC) >= 0.5f;
    // Example: with SYNC at 1.0, the rate, spread and vulmage sliders hide and their synced
    // variants show; at 0.0 it is the reverse.
    rateSlider->setVisible (!sync);
    rateSyncSlider->setVisible (sync);
    spreadSlider->setVisible (!sync);
    spreadSyncSlider->setVisible (sync);
    vulmageSlider->setVisible (!sync);
    vulmageSyncSlider->setVisible (sync);
}

void AudioPluginAudioProcessorEditor::scheduleRepaint()
{
    // The host may close the editor before the delay is up; the safe pointer is then null.
    juce::Timer::callAfterDelay (
        rangeResetRepaintDelayMs,
        [editor = juce::Component::SafePointer<AudioPluginAudioProcessorEditor> (this)]
        {
            // The safe pointer is checked inside the callback because the delayed call can still
            // run after the editor is gone.
            if (editor != nullptr)
                editor->deferredRepaint();
        });
}

// Repaints the full editor bounds, not only the range control.
void AudioPluginAudioProcessorEditor::deferredRepaint() { repaint(); }
