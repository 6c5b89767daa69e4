#pragma once

// A bare Xvfb display runs no window manager, so the window-manager atoms (WM_PROTOCOLS and its
// kin) may not exist yet; the framework then asks for a property with atom 0 when it opens a window
// and Xlib ends the process. Before main, this file creates those atoms the way a window manager
// would and keeps one connection open, so the server does not drop them again. Include this header
// in one source file of a test program that opens windows.

#if defined (__linux__) || defined (__FreeBSD__) // X11 desktops only; nothing to do elsewhere

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace testsupport
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (library == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);

        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));

        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display == nullptr)
            return;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);

        // The connection stays open for the life of the process; nothing else is done with it.
    }

    void* library = nullptr;
    void* display = nullptr;
};

inline const WindowManagerAtoms windowManagerAtoms;
} // namespace testsupport

#endif
