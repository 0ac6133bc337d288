#include "OnScreen.h"

#if JUCE_LINUX || JUCE_BSD
 #include <xcb/xcb.h>
 #include <dlfcn.h>
 #include <cstdlib>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// The map state of a window, from the X server, through a connection of its own
// to the display JUCE uses. libxcb reports a failed request (a window already
// destroyed) to the caller, never to the process-wide error handler a host may
// have installed; like JUCE, it loads the library at run time.
class MapStateQuery
{
public:
    static MapStateQuery& instance()
    {
        static MapStateQuery query;
        return query;
    }

    // False only when the server says the window is not viewable.
    bool isViewable (std::uintptr_t window) const
    {
        if (connection == nullptr || window == 0)
            return true;

        const auto cookie = getAttributes (connection, (xcb_window_t) window);
        auto* reply = getAttributesReply (connection, cookie, nullptr);

        if (reply == nullptr)
            return true;

        const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free (reply);
        return viewable;
    }

private:
    MapStateQuery()
    {
        library = dlopen ("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            return;

        const auto find = [this] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
            return function != nullptr;
        };

        decltype (&xcb_connect) connect = nullptr;
        decltype (&xcb_connection_has_error) hasError = nullptr;

        if (! (find (connect, "xcb_connect") && find (hasError, "xcb_connection_has_error") && find (disconnect, "xcb_disconnect")
               && find (getAttributes, "xcb_get_window_attributes") && find (getAttributesReply, "xcb_get_window_attributes_reply")))
            return;

        connection = connect (nullptr, nullptr);

        if (hasError (connection) != 0)
        {
            disconnect (connection);
            connection = nullptr;
        }
    }

    ~MapStateQuery()
    {
        if (connection != nullptr)
            disconnect (connection);
    }

    void* library = nullptr;
    xcb_connection_t* connection = nullptr;
    decltype (&xcb_disconnect) disconnect = nullptr;
    decltype (&xcb_get_window_attributes) getAttributes = nullptr;
    decltype (&xcb_get_window_attributes_reply) getAttributesReply = nullptr;
};

bool isWindowViewable (const juce::ComponentPeer& peer)
{
    return MapStateQuery::instance().isViewable ((std::uintptr_t) peer.getNativeHandle());
}
#else
bool isWindowViewable (const juce::ComponentPeer&) { return true; }
#endif

bool isCoveredFromTheFront (const juce::Component& component)
{
    for (const auto* child = &component; const auto* parent = child->getParentComponent(); child = parent)
    {
        for (int i = parent->getIndexOfChildComponent (child) + 1; i < parent->getNumChildComponents(); ++i)
        {
            const auto* front = parent->getChildComponent (i);

            if (front->isVisible() && front->getAlpha() > 0.0f && front->getBounds().contains (child->getBounds()))
                return true;
        }
    }

    return false;
}
} // namespace

bool isOnScreen (const juce::Component& component)
{
    if (! component.isShowing())
        return false;

    const auto* peer = component.getPeer();
    return peer != nullptr && isWindowViewable (*peer) && ! isCoveredFromTheFront (component);
}
