// The standalone program's entry point, compiled into the program alone. The framework's own
// standalone application runs the program; this only asks first for the display it needs. On X11
// the framework's window would dereference a primary display that does not exist, so where no
// display opens the program says what it needs in one line and exits with status 1 instead.

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cstdlib>
 #include <iostream>
 #include <string>

 #include <X11/Xlib.h>
#endif

// The framework's standalone wrapper defines it: it creates the framework's application object.
juce::JUCEApplicationBase* juce_CreateApplication();

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Empty when the display named by DISPLAY opens, else the line the program prints instead.
std::string missingDisplayMessage()
{
    const auto needs = [] (const std::string& problem) {
        return std::string (JucePlugin_Name) + " needs a graphical display, but " + problem
               + ". To run it without a screen, as for a test, start it under xvfb-run.";
    };

    // Without DISPLAY the framework would try ":0.0", which may be somebody else's screen.
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        return needs ("DISPLAY is not set");

    auto* connection = XOpenDisplay (display);
    if (connection == nullptr)
        return needs ("could not open display \"" + std::string (display) + "\"");

    XCloseDisplay (connection);
    return {};
}
} // namespace
#endif

extern "C" JUCE_MAIN_FUNCTION
{
   #if JUCE_LINUX || JUCE_BSD
    if (const auto message = missingDisplayMessage(); ! message.empty())
    {
        std::cerr << message << std::endl;
        return 1;
    }
   #endif

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
