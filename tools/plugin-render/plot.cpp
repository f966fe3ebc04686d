// Draws envelopes and the applied gain with JUCE's software renderer and PNG
// writer, so the picture needs no display.
#include "plot.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace vst3render
{

// 48000 Hz and 0.01 s give a window of 480 samples. The minimum of 1 matters because `filled` is
// at least 1 when `add` compares it, so a window of 0 would never be completed.
EnvelopeTrace::EnvelopeTrace (double sampleRate, double windowSeconds)
    : rate (sampleRate), window (std::max (1, (int) std::lround (sampleRate * windowSeconds)))
{
}

// Keeps the largest absolute sample of each window. Peaks and fill count carry over between calls,
// so blocks need not match the window: with 480, a block of 512 closes one window and leaves 32
// samples in the next. Both buffers must hold `n` samples.
void EnvelopeTrace::add (const float* in, const float* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        inPeak = std::max (inPeak, std::fabs (in[i]));
        outPeak = std::max (outPeak, std::fabs (out[i]));
        if (++filled == window)
        {
            // Both lists grow together here and in `finish`, which lets `writePlot` index them
            // with one count.
            inPeaks.push_back (inPeak);
            outPeaks.push_back (outPeak);
            inPeak = outPeak = 0;
            filled = 0;
        }
    }
}

// Stores the last, partly filled window, which would otherwise be missing from the plot. Calling
// it again without new samples adds nothing, since `filled` is back to 0.
void EnvelopeTrace::finish()
{
    if (filled > 0)
    {
        inPeaks.push_back (inPeak);
        outPeaks.push_back (outPeak);
        inPeak = outPeak = 0;
        filled = 0;
    }
}

namespace
{
// Tick spacing of 1, 2 or 5 times a power of ten giving about `target` ticks.
double niceStep (double span, int target)
{
    // The span must be above zero for the logarithm; `writePlot` ensures that for both axes.
    // Example: span 1.05 with target 5 gives 0.21, whose power of ten is 0.1; 0.2 is too small, so
    // the step becomes 0.5.
    const double raw = span / std::max (1, target);
    const double p = std::pow (10.0, std::floor (std::log10 (raw)));
    for (double m : { 1.0, 2.0, 5.0, 10.0 })
        if (raw <= m * p)
            return m * p;
    // Reached only if rounding in the logarithm or power leaves `raw` slightly above ten times
    // `p`.
    return 10.0 * p;
}

juce::String tickText (double v, double step)
{
    // A step of 0.5 needs one decimal, 0.01 needs two. The small subtraction keeps a logarithm
    // that comes out a hair above 2 from being rounded up to three.
    const int decimals = step >= 1.0 ? 0 : (int) std::ceil (-std::log10 (step) - 1e-9);
    return juce::String (v, decimals);
}
} // namespace

// Draws the whole picture in memory before touching the disk, so the failures reported through
// `error` all concern encoding or writing. An empty trace still gives a picture with axes and
// legend.
bool writePlot (const EnvelopeTrace& trace, const std::string& title, const std::string& subtitle,
                const std::string& path, std::string& error)
{
    const auto& inP = trace.inputPeaks();
    const auto& outP = trace.outputPeaks();
    const size_t nWin = inP.size();

    // Gain is only meaningful where the input is clearly above silence.
    float inMax = 0;
    for (float v : inP)
        inMax = std::max (inMax, v);
    // The threshold is 1% of the loudest input window, 40 dB below it: a peak of 0.8 gives 0.008.
    // Quieter windows keep NaN as their gain, which later code treats as a gap.
    const float floor = inMax * 0.01f;
    std::vector<float> gain (nWin, std::nanf (""));
    for (size_t i = 0; i < nWin; ++i)
        if (inP[i] > floor && inP[i] > 0)
            gain[i] = outP[i] / inP[i];

    // Starting at 1 keeps unity gain in view even for quiet material.
    float yMax = 1.0f;
    for (size_t i = 0; i < nWin; ++i)
    {
        yMax = std::max (yMax, outP[i]);
        // Gain counts for at most 10 here, so one extreme ratio cannot flatten the other curves. A
        // gain of 25 leads to a top of 15, and `yOf` draws it at that edge.
        if (! std::isnan (gain[i]))
            yMax = std::max (yMax, std::min (gain[i], 10.0f));
    }
    const double yStep = niceStep (yMax * 1.05, 5);
    // Rounds up to a whole step so the top grid line is the frame: a maximum of 1 gives 1.05, step
    // 0.5 and a top of 1.5.
    const double yTop = std::ceil (yMax * 1.05 / yStep) * yStep;

    const double seconds = (double) nWin * trace.windowLength() / trace.sampleRate();
    // Without any window the axis spans one second, which avoids dividing by zero in `xOf` and a
    // logarithm of zero in `niceStep`.
    const double xSpan = seconds > 0 ? seconds : 1.0;
    const double xStep = niceStep (xSpan, 10);

    const int W = 1400, H = 700;
    const juce::Rectangle<float> area (90.0f, 80.0f, (float) W - 120.0f, (float) H - 170.0f);
    juce::Image image (juce::Image::RGB, W, H, true, juce::SoftwareImageType());
    {
        // Scoped so that the drawing context is gone before the image is encoded.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);

        auto xOf = [&] (double t) { return area.getX() + (float) (t / xSpan) * area.getWidth(); };
        // Pixel rows grow downwards, so values are subtracted from the bottom edge. Clamping keeps
        // the curves inside the frame.
        auto yOf = [&] (double v) { return area.getBottom() - (float) (std::clamp (v, 0.0, yTop) / yTop) * area.getHeight(); };

        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (22.0f, juce::Font::bold));
        g.drawText (title, 0, 10, W, 30, juce::Justification::centred);
        g.setFont (juce::Font (16.0f));
        g.drawText (subtitle, 0, 42, W, 24, juce::Justification::centred);

        g.setFont (juce::Font (14.0f));
        // The tolerance keeps the last tick when repeated addition overshoots slightly, as three
        // times 0.1 does against 0.3.
        for (double v = 0; v <= yTop + 1e-9; v += yStep)
        {
            const float y = yOf (v);
            g.setColour (juce::Colour (0xffe4e4e4));
            g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
            g.setColour (juce::Colours::black);
            g.drawText (tickText (v, yStep), (int) area.getX() - 60, (int) y - 8, 52, 16, juce::Justification::centredRight);
        }
        for (double t = 0; t <= xSpan + 1e-9; t += xStep)
        {
            const float x = xOf (t);
            g.setColour (juce::Colour (0xffe4e4e4));
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
            g.setColour (juce::Colours::black);
            g.drawText (tickText (t, xStep), (int) x - 40, (int) area.getBottom() + 6, 80, 16, juce::Justification::centred);
        }
        g.setColour (juce::Colours::black);
        g.drawRect (area, 1.0f);
        g.drawText ("time (s)", (int) area.getX(), (int) area.getBottom() + 26, (int) area.getWidth(), 20,
                    juce::Justification::centred);
        {
            // Restores the unrotated coordinates at the end of the block; the legend would
            // otherwise be turned too. The text box is centred on the pivot at x = 24, so it stays
            // there after the quarter turn.
            juce::Graphics::ScopedSaveState s (g);
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 24.0f, area.getCentreY()));
            g.drawText ("gain / level (linear)", 24 - 120, (int) area.getCentreY() - 10, 240, 20, juce::Justification::centred);
        }

        // One vertical span per pixel column keeps long files readable.
        const int cols = (int) area.getWidth();
        auto drawSeries = [&] (const std::vector<float>& data, juce::Colour colour, float thickness)
        {
            juce::Path p;
            bool open = false;
            for (int c = 0; c < cols; ++c)
            {
                // Maps columns to window ranges: 6000 windows on 1280 columns give 0 to 3 for the
                // first and 4 to 8 for the second. With fewer windows than columns, `b` still
                // covers one, so neighbouring columns repeat it.
                const size_t a = (size_t) ((double) c / cols * (double) nWin);
                const size_t b = std::max (a + 1, (size_t) ((double) (c + 1) / cols * (double) nWin));
                float lo = INFINITY, hi = -INFINITY;
                for (size_t i = a; i < std::min (b, nWin); ++i)
                    if (! std::isnan (data[i]))
                    {
                        lo = std::min (lo, data[i]);
                        hi = std::max (hi, data[i]);
                    }
                // True only if the column held nothing but NaN. Ending the sub-path leaves a gap
                // instead of a line across the silence.
                if (lo > hi)
                {
                    open = false;
                    continue;
                }
                const float x = area.getX() + (float) c;
                if (! open)
                    p.startNewSubPath (x, yOf (hi));
                else
                    p.lineTo (x, yOf (hi));
                if (hi - lo > 0)
                    p.lineTo (x, yOf (lo));
                open = true;
            }
            g.setColour (colour);
            g.strokePath (p, juce::PathStrokeType (thickness));
        };
        if (nWin > 0)
        {
            // Later series cover earlier ones, so the gain ends up on top. The colours must match
            // the legend table below.
            drawSeries (inP, juce::Colour (0xff9a9a9a), 1.5f);
            drawSeries (outP, juce::Colour (0xff1f5fbf), 1.5f);
            drawSeries (gain, juce::Colour (0xffd0342c), 2.0f);
        }

        // Legend below the axis label.
        const std::pair<const char*, juce::Colour> legend[] = {
            { "input envelope", juce::Colour (0xff9a9a9a) },
            { "output envelope", juce::Colour (0xff1f5fbf) },
            { "applied gain (output / input)", juce::Colour (0xffd0342c) },
        };
        float lx = area.getX();
        const float ly = (float) H - 36.0f;
        for (const auto& [name, colour] : legend)
        {
            g.setColour (colour);
            g.fillRect (lx, ly + 6, 28.0f, 4.0f);
            g.setColour (juce::Colours::black);
            g.drawText (name, (int) lx + 36, (int) ly - 2, 260, 20, juce::Justification::centredLeft);
            lx += 320.0f;
        }
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    // Written beside the target and moved at the end, so an interrupted write does not leave half
    // a PNG under the requested name.
    const auto tmp = file.getSiblingFile (file.getFileName() + ".partial");
    // FileOutputStream appends to an existing file, so a leftover from an earlier run would end up
    // in front of the new data.
    tmp.deleteFile();
    {
        juce::FileOutputStream os (tmp);
        if (! os.openedOk())
        {
            error = "cannot write " + path + ": " + os.getStatus().getErrorMessage().toStdString();
            return false;
        }
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, os))
        {
            os.flush();
            tmp.deleteFile();
            error = "cannot encode the plot as PNG";
            return false;
        }
        // Buffered bytes may reach the disk only now, so a full disk can show up in the status
        // just after this flush.
        os.flush();
        if (os.getStatus().failed())
        {
            tmp.deleteFile();
            error = "cannot write " + path + ": " + os.getStatus().getErrorMessage().toStdString();
            return false;
        }
    }
    // Comes after the stream's scope, so the file is closed before it is moved.
    if (! tmp.moveFileTo (file))
    {
        tmp.deleteFile();
        error = "cannot move the plot into place at " + path;
        return false;
    }
    return true;
}

} // namespace vst3render
