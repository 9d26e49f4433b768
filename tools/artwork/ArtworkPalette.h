#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Colours of the vulmer artwork, in one place so that the background, the overlays and the strips keep
    one look: a dark green housing, lime-green knobs and lit parts, near-black rims and pointers.
*/
namespace ArtworkPalette
{
inline const juce::Colour ground{ 0xff0e1810 };
inline const juce::Colour housingTop{ 0xff30492f };
inline const juce::Colour housingBottom{ 0xff1f3320 };
inline const juce::Colour housingEdgeLight{ 0xff5b7d52 };
inline const juce::Colour housingEdgeDark{ 0xff0a120b };
inline const juce::Colour recess{ 0xff142116 };
inline const juce::Colour recessDeep{ 0xff0a110b };

inline const juce::Colour lime{ 0xffa8e034 };
inline const juce::Colour limeLight{ 0xffdcfa8a };
inline const juce::Colour limeDark{ 0xff5e9614 };
inline const juce::Colour limeDeep{ 0xff3c6a0c };

inline const juce::Colour rim{ 0xff151c15 };
inline const juce::Colour rimLight{ 0xff4a5a46 };
inline const juce::Colour pointer{ 0xff070907 };

inline const juce::Colour label{ 0xffc4e496 };
inline const juce::Colour labelDim{ 0xff8fb46a };
inline const juce::Colour labelOnLime{ 0xff142010 };
inline const juce::Colour tab{ 0xff1a2a1c };

inline const juce::Colour glass{ 0xff08120c };
inline const juce::Colour screen{ 0xff030705 };
inline const juce::Colour shadow{ 0xff000000 };
} // namespace ArtworkPalette
