#pragma once

#include "dsp/CombVoice.h"
#include "dsp/DryWetMixer.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/HilbertFilter.h"
#include "dsp/Limiter.h"

/** Lets the unit tests read (and, to set up edge cases, write) the few private values that no
    behaviour shows: the oscillators' phases and their resync glide, the Hilbert filter's weights,
    the frequency shifter's rotation and idle count, a limiter envelope exactly at its threshold and
    a mix amount its glide never reaches. Each unit names this struct as a friend; nothing outside
    the tests uses it.
*/
struct UnitTestAccess
{
    // CombVoice
    static double& phaseLeft (CombVoice& v) { return v.phaseLeft; }
    static double& phaseRight (CombVoice& v) { return v.phaseRight; }
    static bool resyncActive (const CombVoice& v) { return v.resyncActive; }
    static float resyncDelta (const CombVoice& v) { return v.resyncDelta; }
    static int resyncLength (const CombVoice& v) { return v.resyncLength; }
    static int resyncRemaining (const CombVoice& v) { return v.resyncRemaining; }

    // HilbertFilter
    static float direct (const HilbertFilter& f) { return f.direct; }
    static const float* coefficientsRe (const HilbertFilter& f) { return f.coefficients.re; }
    static const float* coefficientsIm (const HilbertFilter& f) { return f.coefficients.im; }
    static size_t numChannelStates (const HilbertFilter& f) { return f.states.size(); }

    // FrequencyShifter
    static float phaseIncrement (const FrequencyShifter& s) { return s.phaseIncrement; }
    static float rotationPhase (const FrequencyShifter& s) { return s.rotationPhase; }
    static float shiftMix (const FrequencyShifter& s) { return s.shiftMix; }
    static int& idleSamples (FrequencyShifter& s) { return s.idleSamples; }

    // Limiter
    static std::vector<float>& envelopes (Limiter& l) { return l.envelopes; }

    // DryWetMixer
    static float& currentWet (DryWetMixer& m) { return m.currentWet; }
};
