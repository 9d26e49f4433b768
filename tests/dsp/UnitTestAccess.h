#pragma once

#include "dsp/CombVoice.h"
#include "dsp/DryWetMixer.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/HilbertFilter.h"
#include "dsp/Limiter.h"
#include "dsp/ShelfFilter.h"

/** Lets the unit tests read (and, to set up edge cases, write) the units' private state. Each unit
    names this struct as a friend; nothing outside the tests uses it.
*/
struct UnitTestAccess
{
    // ShelfFilter
    static float& b0 (ShelfFilter& f) { return f.b0; }
    static float& b1 (ShelfFilter& f) { return f.b1; }
    static float& b2 (ShelfFilter& f) { return f.b2; }
    static float& a1 (ShelfFilter& f) { return f.a1; }
    static float& a2 (ShelfFilter& f) { return f.a2; }
    static float& z1 (ShelfFilter& f) { return f.z1; }
    static float& z2 (ShelfFilter& f) { return f.z2; }

    // CombVoice
    static int delayLength (const CombVoice& v) { return v.delayLength; }
    static int writeIndex (const CombVoice& v) { return v.writeIndex; }
    static float smoothingCoefficient (const CombVoice& v) { return v.smoothingCoefficient; }
    static float levelCurrent (const CombVoice& v) { return v.levelCurrent; }
    static double& phaseLeft (CombVoice& v) { return v.phaseLeft; }
    static double& phaseRight (CombVoice& v) { return v.phaseRight; }
    static bool resyncActive (const CombVoice& v) { return v.resyncActive; }
    static float resyncDelta (const CombVoice& v) { return v.resyncDelta; }
    static int resyncLength (const CombVoice& v) { return v.resyncLength; }
    static int resyncRemaining (const CombVoice& v) { return v.resyncRemaining; }
    static const juce::AudioBuffer<float>& delayLine (const CombVoice& v) { return v.delayBuffer; }

    // HilbertFilter
    static float direct (const HilbertFilter& f) { return f.direct; }
    static const float* coefficientsRe (const HilbertFilter& f) { return f.coefficients.re; }
    static const float* coefficientsIm (const HilbertFilter& f) { return f.coefficients.im; }
    static size_t numChannelStates (const HilbertFilter& f) { return f.states.size(); }

    // FrequencyShifter
    static float phaseIncrement (const FrequencyShifter& s) { return s.phaseIncrement; }
    static float rotationPhase (const FrequencyShifter& s) { return s.rotationPhase; }
    static float shiftMix (const FrequencyShifter& s) { return s.shiftMix; }
    static bool bypassed (const FrequencyShifter& s) { return s.bypassed; }
    static int fadeInLength (const FrequencyShifter& s) { return s.fadeInLength; }
    static int fadeOutLength (const FrequencyShifter& s) { return s.fadeOutLength; }
    static int fadeOutRemaining (const FrequencyShifter& s) { return s.fadeOutRemaining; }
    static int idleLimit (const FrequencyShifter& s) { return s.idleLimit; }
    static int& idleSamples (FrequencyShifter& s) { return s.idleSamples; }

    // Limiter
    static float attackCoeff (const Limiter& l) { return l.attackCoeff; }
    static float releaseCoeff (const Limiter& l) { return l.releaseCoeff; }
    static std::vector<float>& envelopes (Limiter& l) { return l.envelopes; }

    // DryWetMixer
    static float targetWet (const DryWetMixer& m) { return m.targetWet; }
    static float& currentWet (DryWetMixer& m) { return m.currentWet; }
};
