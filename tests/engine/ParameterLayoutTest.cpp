/*
 * Checks the text functions from ParameterTexts.h against a table of values and their boundary
 * cases, then the processor's twelve parameters: order, IDs, names, ranges, skews, defaults,
 * choice texts, typed values and step snapping. The text tests call the free functions directly
 * with a maximum length; the layout tests build a PuffotronProcessor and read parameters through
 * its apvts. Expected texts are compared through utf8, and rows are traced by name and value, so a
 * failure points at one row.
 */
#include "ParameterTexts.h"
#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"
#include "TestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using TextFunction = juce::String (*) (float, int);

// One table row: a label for the trace, the function under test, its input and the text it must
// return.
struct TextCase
{
    const char* function;
    TextFunction text;
    float value;
    const char* expected;
};

const TextCase textCases[] = {
    { "percent", percentText, 0.0f, "0 %" },
    { "percent", percentText, 0.6f, "60 %" },
    { "percent", percentText, 1.0f, "100 %" },
    { "percent", percentText, 0.015f, "2 %" }, // 1.5 rounds to the even 2
    { "percent", percentText, 0.025f, "2 %" }, // 2.5 rounds to the even 2
    { "percent", percentText, 0.155f, "16 %" },
    { "length", lengthText, 0.2f, "200 ms" },
    { "length", lengthText, 0.99f, "990 ms" },
    { "length", lengthText, 1.0f, "1.0 s" },
    { "length", lengthText, 3.0f, "3.0 s" },
    { "length", lengthText, 7.98f, "8.0 s" },
    { "length", lengthText, 7.99f, "endlos" },
    { "length", lengthText, 8.0f, "endlos" },
    { "cheeks", cheeksText, -1.0f, "Knackig" },
    { "cheeks", cheeksText, -0.34f, "Knackig" },
    { "cheeks", cheeksText, -0.33f, "Normal" },
    { "cheeks", cheeksText, 0.0f, "Normal" },
    { "cheeks", cheeksText, 0.33f, "Normal" },
    { "cheeks", cheeksText, 0.34f, "\xc3\x9cppig" },
    { "cheeks", cheeksText, 1.0f, "\xc3\x9cppig" },
    { "release", releaseText, 0.01f, "10 ms" },
    { "release", releaseText, 0.15f, "150 ms" },
    { "release", releaseText, 0.999f, "999 ms" },
    { "release", releaseText, 1.0f, "1.00 s" },
    { "release", releaseText, 2.0f, "2.00 s" },
    { "gain", gainText, -24.0f, "-24.0 dB" },
    { "gain", gainText, -6.0f, "-6.0 dB" },
    { "gain", gainText, 0.0f, "0.0 dB" },
    { "gain", gainText, 6.0f, "6.0 dB" },
};
} // namespace

TEST (ParameterTexts, TableOfValues)
{
    for (const auto& c : textCases)
    {
        // Six decimals in the trace tell apart close inputs such as 7.98 and 7.99.
        SCOPED_TRACE (juce::String (c.function) + " " + juce::String (c.value, 6));
        EXPECT_EQ (c.text (c.value, 100), utf8 (c.expected));
        // The maximum length is never applied: the whole text comes back.
        EXPECT_EQ (c.text (c.value, 1), utf8 (c.expected));
    }
}

TEST (ParameterTexts, LengthThresholdIsTheFloatNearestToEndless)
{
    // The largest float below 7.99; it must still read as "8.0 s", making 7.99 itself the first
    // endless value.
    const auto justBelow = std::nextafter (7.99f, 0.0f);
    EXPECT_EQ (lengthText (justBelow, 0), "8.0 s");
    EXPECT_EQ (lengthText (7.99f, 0), "endlos");
    EXPECT_TRUE (isEndlessLength (7.99f));
    EXPECT_FALSE (isEndlessLength (justBelow));
}

// Checks that an exact tie in milliseconds rounds to even, giving "1000 ms", and that a value
// below 1 s keeps the millisecond form even when it rounds to 1000.
TEST (ParameterTexts, LengthTieAtHalfAMillisecondRoundsToEven)
{
    // Find a value below 1 whose single-precision product with 1000 is exactly 999.5.
    float tie = 0.9995f;
    // The first loop climbs until the product reaches 999.5 and the second steps back while it is
    // above, so the search ends on a float whose product is exactly 999.5 if one exists, which the
    // assert then requires.
    while (tie * 1000.0f < 999.5f)
        tie = std::nextafter (tie, 1.0f);
    while (tie * 1000.0f > 999.5f)
        tie = std::nextafter (tie, 0.0f);

    ASSERT_EQ (tie * 1000.0f, 999.5f);
    ASSERT_LT (tie, 1.0f);
    EXPECT_EQ (lengthText (tie, 0), "1000 ms");
}

// The table shows -0.33 and 0.33 themselves read "Normal"; one float further out switches, so both
// boundaries are strict.
TEST (ParameterTexts, CheeksBoundariesAreStrict)
{
    EXPECT_EQ (cheeksText (std::nextafter (-0.33f, -1.0f), 0), "Knackig");
    EXPECT_EQ (cheeksText (std::nextafter (0.33f, 1.0f), 0), utf8 ("\xc3\x9cppig"));
}

//==============================================================================
namespace
{
struct LayoutRow
{
    const char* id;
    const char* name;
    float start, end, step, defaultValue;
    const char* defaultText;
};

// One row per parameter, in the order getParameters() must return them.
const LayoutRow layoutRows[] = {
    { "type", "Typ", 0, 3, 1, 0, "Trompete" },
    { "mode", "Spiel", 0, 1, 1, 0, "Halten" },
    { "pressure", "Druck", 0, 1, 0.001f, 0.6f, "60 %" },
    { "length", "L\xc3\xa4nge", 0.2f, 8, 0.01f, 3, "3.0 s" },
    { "flutter", "Flattern", 0, 1, 0.001f, 0.4f, "40 %" },
    { "wetness", "Feuchte", 0, 1, 0.001f, 0.2f, "20 %" },
    { "tension", "Spannung", 0, 1, 0.001f, 0.5f, "50 %" },
    { "cheeks", "Backen", -1, 1, 0.001f, 0, "Normal" },
    { "sag", "Absacker", 0, 1, 0.001f, 0.4f, "40 %" },
    { "release", "Ausklang", 0.01f, 2, 0.001f, 0.15f, "150 ms" },
    { "cabin", "Kabine", 0, 1, 0.001f, 0.15f, "15 %" },
    { "gain", "Lautst\xc3\xa4rke", -24, 6, 0.1f, 0, "0.0 dB" },
};
} // namespace

// Besides range and default, every parameter must have version hint 1, an empty label, be
// automatable and not be a meta parameter.
TEST (ParameterLayout, TwelveParametersInOrderWithNamesRangesAndDefaults)
{
    PuffotronProcessor processor;
    const auto parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const auto& row = layoutRows[i];
        SCOPED_TRACE (row.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), utf8 (row.name));
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.step);
        EXPECT_FALSE (range.symmetricSkew);

        // The raw store must hold the default exactly; the round trip through the normalised
        // default below is only compared within float tolerance.
        EXPECT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), utf8 (row.defaultText));
    }
}

// Skews are chosen so the knob's midpoint lands on a chosen centre. With from0to1(p) = start +
// (end - start) * p^(1/skew), putting 2 s at p = 0.5 on 0.2..8 needs 0.5^(1/skew) = 1.8/7.8, so
// skew = log 0.5 / log(1.8/7.8), about 0.47; release 0.01..2 with centre 0.25 uses 0.24/1.99,
// about 0.33.
TEST (ParameterLayout, SkewedRangesPutTheirCentreMidway)
{
    PuffotronProcessor processor;

    const auto& length = processor.apvts.getParameterRange (ParamIDs::length);
    EXPECT_NEAR (length.skew, std::log (0.5) / std::log (1.8 / 7.8), 1.0e-5);
    EXPECT_NEAR (length.convertFrom0to1 (0.5f), 2.0f, 1.0e-4f);
    EXPECT_NEAR (length.skew, 0.47f, 0.005f);

    const auto& release = processor.apvts.getParameterRange (ParamIDs::release);
    EXPECT_NEAR (release.skew, std::log (0.5) / std::log (0.24 / 1.99), 1.0e-5);
    EXPECT_NEAR (release.convertFrom0to1 (0.5f), 0.25f, 1.0e-4f);
    EXPECT_NEAR (release.skew, 0.33f, 0.005f);

    for (const auto* id : { ParamIDs::pressure, ParamIDs::cheeks, ParamIDs::cabin, ParamIDs::gain })
        EXPECT_EQ (processor.apvts.getParameterRange (id).skew, 1.0f) << id;
}

TEST (ParameterLayout, ChoiceTextsAndTypedValues)
{
    PuffotronProcessor processor;

    auto* type = processor.apvts.getParameter (ParamIDs::type);
    auto* mode = processor.apvts.getParameter (ParamIDs::mode);
    // Steps equal the number of choices: four types and two modes.
    EXPECT_EQ (type->getNumSteps(), 4);
    EXPECT_EQ (mode->getNumSteps(), 2);

    const char* typeTexts[] = { "Trompete", "Knatterer", "Schleicher", "Feuchter" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (type->getText (type->convertTo0to1 ((float) i), 100), typeTexts[i]);

    EXPECT_EQ (mode->getText (1.0f, 100), "Einmalig");
    EXPECT_EQ (mode->getText (0.0f, 100), "Halten");

    // Typed text is a plain value in the parameter's own units, limited to the range.
    auto* pressure = processor.apvts.getParameter (ParamIDs::pressure);
    // "0.5" gives a pressure of 0.5 and "50" gives the top of the 0..1 range, so typed text is not
    // read as a percentage.
    EXPECT_FLOAT_EQ (pressure->convertFrom0to1 (pressure->getValueForText ("0.5")), 0.5f);
    EXPECT_FLOAT_EQ (pressure->convertFrom0to1 (pressure->getValueForText ("50")), 1.0f);

    auto* gain = processor.apvts.getParameter (ParamIDs::gain);
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValueForText ("-6 dB")), -6.0f);
}

TEST (ParameterLayout, ValuesSnapToTheirStep)
{
    PuffotronProcessor processor;

    // Length steps by 0.01, so 2.3456 snaps to 2.35; gain steps by 0.1, so -3.04 snaps to -3.0 and
    // reads "-3.0 dB".
    setPlainValue (processor, ParamIDs::length, 2.3456f);
    EXPECT_NEAR (processor.apvts.getRawParameterValue (ParamIDs::length)->load(), 2.35f, 1.0e-5f);

    setPlainValue (processor, ParamIDs::gain, -3.04f);
    EXPECT_NEAR (processor.apvts.getRawParameterValue (ParamIDs::gain)->load(), -3.0f, 1.0e-5f);
    EXPECT_EQ (processor.apvts.getParameter (ParamIDs::gain)->getCurrentValueAsText(), "-3.0 dB");
}
