#pragma once

// For files that include JUCE with its X declarations (JUCE_GUI_BASICS_INCLUDE_XHEADERS).

#include <optional>

// The parent of `window` on JUCE's connection, 0 for a top-level window (one
// whose parent is the root); nothing where the server cannot tell, as for a
// window a host has just destroyed. With JUCE's X lock held.
inline std::optional<::Window> parentWindowOf (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    auto* x11 = juce::X11Symbols::getInstance();

    if (x11->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;

    if (children != nullptr)
        x11->xFree (children);

    return parent != root ? parent : 0;
}
