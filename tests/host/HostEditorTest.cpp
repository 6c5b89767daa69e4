#include "PluginHost.h"

#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

TEST (VST3HostEditor, OpensAtTheDesignSize)
{
    PluginHost host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (plugin->getActiveEditor(), editor.get());
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 680);

    editor.reset();
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);

    // A second editor on the same instance opens the same way.
    editor.reset (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 980, 680));
}

TEST (VST3HostEditor, ResizesWithinItsLimitsAtTheFixedRatio)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the host's editor window needs an X display";

    PluginHost host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);

    // The host's editor window: a desktop window holding the view that the plug-in made. It goes
    // with the editor, as a host's window does.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    ASSERT_EQ (editor->getBounds().getWidth(), 980);

    // The host asks for a size; the plug-in's view answers with the size it accepts. The framework's
    // VST3 wrapper derives the height from the width through a single-precision ratio and rounds
    // it up to whole pixels, so a height may come out one pixel taller (the canvas follows the
    // width; the extra row stays empty).
    struct Case
    {
        int askedWidth, askedHeight;
        int width, height;
    };

    const Case cases[] = {
        { 1470, 1020, 1470, 1020 }, // one and a half times the design size
        { 735, 510, 735, 510 },     // the smallest
        { 1960, 1360, 1960, 1360 }, // the largest
        { 980, 680, 980, 680 },
        { 3000, 2000, 1960, 1360 }, // beyond the largest
        { 400, 300, 735, 510 },     // below the smallest
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.askedWidth, c.askedHeight);
        EXPECT_EQ (editor->getWidth(), c.width) << c.askedWidth << " x " << c.askedHeight;
        EXPECT_GE (editor->getHeight(), c.height) << c.askedWidth << " x " << c.askedHeight;
        EXPECT_LE (editor->getHeight(), c.height + 1) << c.askedWidth << " x " << c.askedHeight;
    }

    // Off the ratio, the view keeps 980:680 and stays within the limits.
    for (const auto& asked : { juce::Point<int> (1400, 700), juce::Point<int> (800, 1300), juce::Point<int> (1960, 600) })
    {
        editor->setSize (asked.x, asked.y);
        const auto width = editor->getWidth();
        const auto height = editor->getHeight();
        SCOPED_TRACE (juce::String (asked.x) + " x " + juce::String (asked.y) + " gave " + juce::String (width) + " x "
                      + juce::String (height));

        EXPECT_GE (width, 735);
        EXPECT_LE (width, 1960);
        EXPECT_GE (height, 510);
        EXPECT_LE (height, 1361);
        EXPECT_NEAR ((double) width / (double) height, 980.0 / 680.0, 0.01);
    }
}
