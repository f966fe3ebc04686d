// Loads, processes and unloads a bundle (mono or stereo) N times in one JUCE host process, so
// that a leak checker run over it sees anything a plug-in instance leaves behind.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// The exit code is 0 when no cycle failed, 1 when one did and 2 for a wrong number of arguments.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: host_soak BUNDLE COUNT\n");
        return 2;
    }
    const juce::String bundle (argv[1]);
    const int count = std::atoi (argv[2]);
    int failures = 0;
    {
        // The enclosing braces end JUCE's lifetime before the result is printed, so its own
        // shutdown has run by the time the process exits.
        juce::ScopedJuceInitialiser_GUI juce;
        for (int i = 0; i < count && failures == 0; ++i)
        {
            // Format, descriptions and plug-in are all local to the loop body, so each cycle
            // creates them afresh and destroys them at its end, the plug-in first.
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, bundle);
            juce::String error;
            auto plugin = types.isEmpty() ? nullptr : format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
            if (plugin == nullptr)
            {
                std::fprintf (stderr, "cycle %d: cannot load %s: %s\n", i, argv[1], error.toRawUTF8());
                ++failures;
                break;
            }
            // The bundle's own layout: mono or stereo, whichever it takes.
            int channels = 0;
            for (const auto& set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (set);
                layout.outputBuses.add (set);
                // Once a layout is accepted, channels is no longer 0 and the next one is not
                // tried, so the accepted one stays in force. A bundle that refuses mono and takes
                // stereo ends with 2.
                if (channels == 0 && plugin->setBusesLayout (layout))
                    channels = set.size();
            }
            if (channels == 0)
                ++failures;

            for (auto* p : plugin->getParameters())
                p->setValue (0.7f);
            plugin->prepareToPlay (48000.0, 256);
            juce::AudioBuffer<float> buffer (channels > 0 ? channels : 1, 256);
            juce::MidiBuffer midi;
            for (int b = 0; b < 8; ++b)
            {
                // processBlock overwrites the buffer, so each of the 8 blocks is filled again with
                // a sawtooth running from -1 to 31/32 every 64 samples.
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int s = 0; s < 256; ++s)
                        buffer.setSample (c, s, (float) ((s % 64) - 32) / 32.0f);
                plugin->processBlock (buffer, midi);
            }
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            // Feeding the state straight back runs both the save and the restore path in each
            // cycle.
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            plugin->releaseResources();
        }
    }
    if (failures == 0)
        std::printf ("%d load/process/unload cycles done\n", count);
    return failures == 0 ? 0 : 1;
}
