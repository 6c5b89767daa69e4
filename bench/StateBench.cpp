#include "../HostileStates.h"
#include "PuffotronProcessor.h"
#include "RunBenchmarks.h"
#include "StateTextCheck.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Restoring, and saving after it, state blocks of 16 KB up to the size limit built to be as costly to
// read as the state text check lets through (or as costly as it refuses), beside the instrument's
// own block. Figures per kilobyte of the block.
namespace
{
using namespace hostileStates;

struct Document
{
    std::string name;
    juce::MemoryBlock block;
    bool read; // false: refused by the state text check
};

// The root with "gain" at -3 dB, then as many copies of unit as fit into a block of numBytes.
juce::MemoryBlock filledWith (const std::string& unit, size_t numBytes)
{
    const std::string before = head + gainParam, after = "</PUFFOTRON>";
    const auto room = numBytes - 9 - before.size() - after.size();
    return blockWithBytes (before + repeated (unit, (int) (room / unit.size())) + after);
}

// One attribute value as long as the block allows, with the most references it may hold spread
// over it: the parser copies all the value read so far for each.
std::string longValueWithReferences (size_t numBytes)
{
    const auto run = std::string ((numBytes - 200) / (size_t) maxReferencesPerValue - 4, 'x');
    return "<a b=\"" + repeated (run + "&lt;", maxReferencesPerValue) + "\"/>";
}

// The costliest kinds of document in blocks of numBytes, up to the limit: the figures per kilobyte
// stay flat if the cost grows no faster than the block.
std::vector<Document> documents (size_t numBytes)
{
    const auto kilobytes = "/" + std::to_string (numBytes / 1024) + "KB";
    const auto chain = repeated ("<a>", maxStateDepth - 1) + repeated ("</a>", maxStateDepth - 1);

    return {
        { "elements" + kilobytes, filledWith ("<a/>", numBytes), true },
        { "params" + kilobytes, filledWith (gainParam, numBytes), true },
        { "attributes" + kilobytes, filledWith (withAttributes (maxAttributesPerElement), numBytes), true },
        { "references_in_values" + kilobytes, filledWith ("<a b=\"" + repeated ("x&lt;", maxReferencesPerValue) + "\"/>", numBytes), true },
        { "long_value" + kilobytes, filledWith (longValueWithReferences (numBytes), numBytes), true },
        { "references_in_text" + kilobytes, filledWith ("&lt;", numBytes), true },
        { "nesting" + kilobytes, filledWith (chain, numBytes), true },
        { "refused/references_in_one_value" + kilobytes, filledWith ("<a b=\"" + repeated ("&lt;", (int) numBytes / 4 - 50) + "\"/>", numBytes), false },
        { "refused/attributes_of_one_element" + kilobytes, filledWith (withAttributes ((int) numBytes / 11), numBytes), false },
    };
}

// Whether restoring the block did what the document is built for: "gain" at -3 dB, or nothing.
bool restoresAsBuilt (const Document& document)
{
    PuffotronProcessor processor;
    processor.setStateInformation (document.block.getData(), (int) document.block.getSize());
    const auto gain = processor.apvts.getRawParameterValue (ParamIDs::gain)->load();
    return document.name == "own" || (document.read ? gain == -3.0f : gain == 0.0f);
}

void perKilobyte (benchmark::State& state, const juce::MemoryBlock& block)
{
    state.counters["KB"] = static_cast<double> (block.getSize()) / 1024.0;
    state.counters["per_KB"] = benchmark::Counter (static_cast<double> (block.getSize()) / 1024.0,
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void restore (benchmark::State& state, const Document& document)
{
    if (! restoresAsBuilt (document))
    {
        state.SkipWithError ("the block does not restore as it was built to");
        return;
    }

    PuffotronProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (document.block.getData(), (int) document.block.getSize());

    perKilobyte (state, document.block);
}

// The save that follows a restore, as a host does with every project it stores.
void saveAfterRestore (benchmark::State& state, const Document& document)
{
    PuffotronProcessor processor;
    processor.setStateInformation (document.block.getData(), (int) document.block.getSize());
    juce::MemoryBlock saved;

    for (auto _ : state)
    {
        processor.getStateInformation (saved);
        benchmark::DoNotOptimize (saved.getData());
    }

    perKilobyte (state, document.block);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::MemoryBlock own;
    PuffotronProcessor().getStateInformation (own);
    std::vector<Document> all { { "own", own, true } };

    for (const int numBytes : { 16 * 1024, 32 * 1024, maxStateBlockSize })
        for (auto& document : documents ((size_t) numBytes))
            all.push_back (std::move (document));

    all.push_back ({ "refused/block_of_1MB", blockWithBytes (head + gainParam + std::string (1 << 20, ' ') + "</PUFFOTRON>"), false });

    for (const auto& document : all)
    {
        benchmark::RegisterBenchmark (("restore/" + document.name).c_str(), restore, document)->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark (("save/" + document.name).c_str(), saveAfterRestore, document)->Unit (benchmark::kMicrosecond);
    }

    return runRegisteredBenchmarks (argc, argv);
}
