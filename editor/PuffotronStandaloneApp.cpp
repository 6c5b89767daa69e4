// The standalone program's application object, compiled into the program alone. It is the
// framework's own standalone application (juce_StandaloneFilterApp.cpp: same settings file, window
// and saving of the state on quit) with one addition: where no display can be opened (on X11 also
// where DISPLAY is not set), the framework's window would dereference a primary display that does
// not exist, so the program says what it needs and exits with status 1 instead.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdlib>
#include <iostream>

namespace
{
juce::String displayName() { return std::getenv ("DISPLAY"); }

bool canOpenWindows()
{
   #if JUCE_LINUX || JUCE_BSD
    // An X11 program takes its display from DISPLAY alone; without it the framework would try
    // ":0.0", which may be somebody else's screen.
    if (displayName().isEmpty())
        return false;
   #endif
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

juce::String noDisplayMessage()
{
    const auto display = displayName();
    return juce::String (JucePlugin_Name) + " needs a graphical display, but "
           + (display.isEmpty() ? juce::String ("DISPLAY is not set")
                                : "could not open display \"" + display + "\"")
           + ". To run it without a screen, as for a test, start it under xvfb-run.";
}

class PuffotronStandaloneApp final : public juce::JUCEApplication
{
public:
    PuffotronStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (! canOpenWindows())
        {
            std::cerr << noDisplayMessage() << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(),
            false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // An open dialog (the audio settings, a file chooser) closes first; then ask again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

// The framework's standalone wrapper starts the application this returns
// (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new PuffotronStandaloneApp(); }
