// Envelope tracking during a render and the PNG picture drawn from it.
#pragma once

#include <string>
#include <vector>

namespace vst3render
{

// Peak envelopes of input and output over short windows, fed block by block.
class EnvelopeTrace
{
public:
    EnvelopeTrace (double sampleRate, double windowSeconds = 0.005);
    void add (const float* in, const float* out, int n);
    void finish();

    double sampleRate() const { return rate; }
    int windowLength() const { return window; }
    const std::vector<float>& inputPeaks() const { return inPeaks; }
    const std::vector<float>& outputPeaks() const { return outPeaks; }

private:
    double rate;
    int window;
    int filled = 0;
    float inPeak = 0, outPeak = 0;
    std::vector<float> inPeaks, outPeaks;
};

// Draws the trace as a PNG at `path`. Returns false with a reason on failure.
bool writePlot (const EnvelopeTrace& trace, const std::string& title, const std::string& subtitle,
                const std::string& path, std::string& error);

} // namespace vst3render
