#include "OnScreen.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <cstdlib>
#include <dlfcn.h>
#include <xcb/xcb.h>
#endif

namespace
{
// Told by the X server that a watched window may have become viewable or not.
struct WindowWatcher
{
    virtual ~WindowWatcher() = default;
    virtual void viewableChanged() = 0;
};

#if JUCE_LINUX || JUCE_BSD
// The X server, through a connection of its own to the display JUCE uses. libxcb
// reports a failed request (a window already destroyed) to the caller, never to
// the process-wide error handler a host may have installed; like JUCE, it loads
// the library at run time.
//
// It answers whether a window is viewable, and it watches windows for their
// owners: it selects the structure events of a watched window and of every
// window above it (they are other clients' windows, and each client selects its
// own events on them), so that the server tells it of each map, unmap,
// reparenting and destruction among them; their file descriptor is served by
// JUCE's event loop, which a plug-in's wrapper hands to the host's run loop.
class XServer : private juce::AsyncUpdater
{
public:
    using Watcher = WindowWatcher;

    static XServer& instance()
    {
        static XServer server;
        return server;
    }

    // Asks the server now. False only when it says the window is not viewable.
    bool isViewable (std::uintptr_t window)
    {
        if (connection == nullptr || window == 0)
            return true;

        const auto state = mapState ((xcb_window_t) window);
        keepQueuedEvents();
        return ! state.has_value() || *state == XCB_MAP_STATE_VIEWABLE;
    }

    // The answer for a watched window as of the last event the server sent about
    // it. True for a window it cannot watch.
    bool wasViewable (std::uintptr_t window) const
    {
        if (connection == nullptr)
            return true;

        const auto found = watched.find ((xcb_window_t) window);
        return found == watched.end() || found->second.viewable;
    }

    void watch (std::uintptr_t window, Watcher& watcher)
    {
        if (connection == nullptr || window == 0)
            return;

        auto& entry = watched[(xcb_window_t) window];
        entry.watchers.push_back (&watcher);

        if (entry.watchers.size() == 1)
            follow ((xcb_window_t) window, entry);

        if (! listening)
        {
            juce::LinuxEventLoop::registerFdCallback (fileDescriptor (connection), [this] (int) { serveEvents(); });
            listening = true;
        }

        keepQueuedEvents();
    }

    void unwatch (std::uintptr_t window, Watcher& watcher)
    {
        const auto found = watched.find ((xcb_window_t) window);

        if (found == watched.end())
            return;

        auto& watchers = found->second.watchers;
        watchers.erase (std::remove (watchers.begin(), watchers.end(), &watcher), watchers.end());

        if (! watchers.empty())
            return;

        watched.erase (found);
        selectWanted();

        if (watched.empty())
            stopListening();
    }

private:
    struct Watched
    {
        std::vector<Watcher*> watchers;
        std::vector<xcb_window_t> chain; // the window and those above it, short of the root
        bool viewable = true;
    };

    XServer()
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

        if (! (find (connect, "xcb_connect") && find (hasError, "xcb_connection_has_error") && find (disconnect, "xcb_disconnect")
               && find (getAttributes, "xcb_get_window_attributes")
               && find (getAttributesReply, "xcb_get_window_attributes_reply") && find (queryTree, "xcb_query_tree")
               && find (queryTreeReply, "xcb_query_tree_reply") && find (changeAttributes, "xcb_change_window_attributes")
               && find (pollForEvent, "xcb_poll_for_event") && find (pollForQueuedEvent, "xcb_poll_for_queued_event")
               && find (flush, "xcb_flush") && find (fileDescriptor, "xcb_get_file_descriptor")))
            return;

        connection = connect (nullptr, nullptr);

        if (hasError (connection) != 0)
        {
            disconnect (connection);
            connection = nullptr;
        }
    }

    ~XServer() override
    {
        stopListening();

        for (auto* event : stash)
            std::free (event);

        if (connection != nullptr)
            disconnect (connection);
    }

    std::optional<std::uint8_t> mapState (xcb_window_t window)
    {
        auto* reply = getAttributesReply (connection, getAttributes (connection, window), nullptr);

        if (reply == nullptr)
            return {};

        const auto state = reply->map_state;
        std::free (reply);
        return state;
    }

    // The window and every window above it but the root; empty when it is gone.
    std::vector<xcb_window_t> chainFrom (xcb_window_t window)
    {
        constexpr int deepest = 64;
        std::vector<xcb_window_t> chain;

        for (auto w = window; chain.size() < deepest;)
        {
            auto* reply = queryTreeReply (connection, queryTree (connection, w), nullptr);

            if (reply == nullptr)
                return w == window ? std::vector<xcb_window_t>() : chain;

            chain.push_back (w);
            const auto parent = reply->parent, root = reply->root;
            std::free (reply);

            if (parent == root || parent == XCB_WINDOW_NONE)
                break;

            w = parent;
        }

        return chain;
    }

    // The window's chain and state. A window reparented between the walk and the
    // selection of its events would go unheard: the walk is repeated until the
    // chain holds still with every window in it selected.
    void follow (xcb_window_t window, Watched& entry)
    {
        for (int walks = 0; walks < 4; ++walks)
        {
            auto chain = chainFrom (window);
            const bool same = chain == entry.chain;
            entry.chain = std::move (chain);
            selectWanted();

            if (same)
                break;
        }

        const auto state = mapState (window);
        entry.viewable = state.has_value() && *state == XCB_MAP_STATE_VIEWABLE;
    }

    // Structure events of exactly the windows in a watched chain.
    void selectWanted()
    {
        if (connection == nullptr)
            return;

        std::set<xcb_window_t> wanted;

        for (const auto& [window, entry] : watched)
            wanted.insert (entry.chain.begin(), entry.chain.end());

        const auto select = [this] (xcb_window_t window, std::uint32_t mask)
        { changeAttributes (connection, window, XCB_CW_EVENT_MASK, &mask); };

        for (auto w : wanted)
            if (selected.count (w) == 0)
                select (w, XCB_EVENT_MASK_STRUCTURE_NOTIFY);

        for (auto w : selected)
            if (wanted.count (w) == 0)
                select (w, XCB_EVENT_MASK_NO_EVENT); // an error if it is gone, which only comes back here

        selected = std::move (wanted);
        flush (connection);
    }

    // Events read while waiting for a reply are queued inside libxcb, where the
    // file descriptor does not show them: they are served on the next turn.
    void keepQueuedEvents()
    {
        while (auto* event = pollForQueuedEvent (connection))
            stash.push_back (event);

        if (! stash.empty())
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override { serveEvents(); }

    void serveEvents()
    {
        while (connection != nullptr)
        {
            bool structureChanged = false;

            while (auto* event = nextEvent())
            {
                const auto type = event->response_type & 0x7f;
                structureChanged = structureChanged || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY
                                   || type == XCB_REPARENT_NOTIFY || type == XCB_DESTROY_NOTIFY;
                std::free (event);
            }

            if (hasError (connection) != 0)
            {
                loseServer();
                return;
            }

            if (! structureChanged)
                return;

            refreshAll();
        }
    }

    xcb_generic_event_t* nextEvent()
    {
        if (stash.empty())
            return pollForEvent (connection);

        auto* event = stash.front();
        stash.erase (stash.begin());
        return event;
    }

    // Walks every watched window again and tells the watchers of those whose
    // state turned. A watcher may watch or unwatch from inside its call.
    void refreshAll()
    {
        std::vector<Watcher*> toTell;

        for (auto& [window, entry] : watched)
        {
            const bool before = entry.viewable;
            follow (window, entry);

            if (entry.viewable != before)
                toTell.insert (toTell.end(), entry.watchers.begin(), entry.watchers.end());
        }

        tell (toTell);
    }

    void tell (const std::vector<Watcher*>& watchers)
    {
        for (auto* watcher : watchers)
            if (isWatching (watcher))
                watcher->viewableChanged();
    }

    bool isWatching (const Watcher* watcher) const
    {
        return std::any_of (
            watched.begin(), watched.end(),
            [watcher] (const auto& w)
            { return std::find (w.second.watchers.begin(), w.second.watchers.end(), watcher) != w.second.watchers.end(); });
    }

    // A broken connection (the server gone) stays readable for ever: it is let go,
    // and every window counts as viewable from then on.
    void loseServer()
    {
        stopListening();
        disconnect (connection);
        connection = nullptr;

        std::vector<Watcher*> all;
        for (const auto& [window, entry] : watched)
            all.insert (all.end(), entry.watchers.begin(), entry.watchers.end());

        selected.clear();
        tell (all);
    }

    void stopListening()
    {
        if (listening)
            juce::LinuxEventLoop::unregisterFdCallback (fileDescriptor (connection));

        listening = false;
    }

    void* library = nullptr;
    xcb_connection_t* connection = nullptr;
    decltype (&xcb_connection_has_error) hasError = nullptr;
    decltype (&xcb_disconnect) disconnect = nullptr;
    decltype (&xcb_get_window_attributes) getAttributes = nullptr;
    decltype (&xcb_get_window_attributes_reply) getAttributesReply = nullptr;
    decltype (&xcb_query_tree) queryTree = nullptr;
    decltype (&xcb_query_tree_reply) queryTreeReply = nullptr;
    decltype (&xcb_change_window_attributes) changeAttributes = nullptr;
    decltype (&xcb_poll_for_event) pollForEvent = nullptr;
    decltype (&xcb_poll_for_queued_event) pollForQueuedEvent = nullptr;
    decltype (&xcb_flush) flush = nullptr;
    decltype (&xcb_get_file_descriptor) fileDescriptor = nullptr;

    std::map<xcb_window_t, Watched> watched;
    std::set<xcb_window_t> selected;
    std::vector<xcb_generic_event_t*> stash;
    bool listening = false;
};

#else
// Elsewhere every window counts as viewable.
class XServer
{
public:
    using Watcher = WindowWatcher;

    static XServer& instance()
    {
        static XServer server;
        return server;
    }

    bool isViewable (std::uintptr_t) { return true; }
    bool wasViewable (std::uintptr_t) const { return true; }
    void watch (std::uintptr_t, Watcher&) {}
    void unwatch (std::uintptr_t, Watcher&) {}
};
#endif

bool isWindowViewable (const juce::ComponentPeer& peer)
{
    return XServer::instance().isViewable ((std::uintptr_t) peer.getNativeHandle());
}

// Visible up to a window of the desktop: isShowing but for asking the window
// manager whether the window is minimised (a round trip to the X server), as a
// minimised window is unmapped, which the X server tells anyway.
bool isVisibleUpToItsWindow (const juce::Component& component)
{
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return component.getPeer() != nullptr;
}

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

//==============================================================================
// Listens to the component, its parents and the siblings in front of either,
// and to the X server for the component's window.
class OnScreenWatch::Listener : private juce::ComponentListener, private WindowWatcher
{
public:
    Listener (juce::Component& c, std::function<void (bool)> f) : component (c), changed (std::move (f)) {}

    ~Listener() override
    {
        for (auto* c : heard)
            c->removeComponentListener (this);

        watchWindow (0);
    }

    bool isOnScreen() const { return onScreen; }

    // The components whose changes can turn the answer, and the X window.
    void rewatch()
    {
        std::vector<juce::Component*> wanted;

        for (auto* child = &component; child != nullptr; child = child->getParentComponent())
        {
            wanted.push_back (child);

            if (auto* parent = child->getParentComponent())
                for (int i = parent->getIndexOfChildComponent (child) + 1; i < parent->getNumChildComponents(); ++i)
                    wanted.push_back (parent->getChildComponent (i));
        }

        for (auto* c : heard)
            if (std::find (wanted.begin(), wanted.end(), c) == wanted.end())
                c->removeComponentListener (this);

        for (auto* c : wanted)
            if (std::find (heard.begin(), heard.end(), c) == heard.end())
                c->addComponentListener (this);

        heard = std::move (wanted);

        const auto* peer = component.getPeer();
        watchWindow (peer != nullptr ? (std::uintptr_t) peer->getNativeHandle() : 0);
        update();
    }

private:
    void watchWindow (std::uintptr_t newWindow)
    {
        if (newWindow == window)
            return;

        auto& server = XServer::instance();
        server.unwatch (window, *this);
        window = newWindow;
        server.watch (window, *this);
    }

    void update()
    {
        const bool now =
            isVisibleUpToItsWindow (component) && XServer::instance().wasViewable (window) && ! isCoveredFromTheFront (component);

        if (told && now == onScreen)
            return;

        told = true;
        onScreen = now;
        changed (now);
    }

    // Bounds and visibility turn the answer; order, children and parents also
    // change what is listened to.
    void componentMovedOrResized (juce::Component&, bool, bool) override { update(); }
    void componentVisibilityChanged (juce::Component&) override { update(); }
    void componentBroughtToFront (juce::Component&) override { rewatch(); }
    void componentChildrenChanged (juce::Component&) override { rewatch(); }
    void componentParentHierarchyChanged (juce::Component&) override { rewatch(); }

    // Whatever follows from its going (a parent losing a child, a new window)
    // is heard from the others.
    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        heard.erase (std::remove (heard.begin(), heard.end(), &c), heard.end());
    }

    // A window destroyed (removeFromDesktop tells the components nothing) means
    // another window or none.
    void viewableChanged() override { rewatch(); }

    juce::Component& component;
    std::function<void (bool)> changed;
    std::vector<juce::Component*> heard;
    std::uintptr_t window = 0;
    bool onScreen = false;
    bool told = false;
};

OnScreenWatch::OnScreenWatch (juce::Component& component, std::function<void (bool)> changed)
    : listener (std::make_unique<Listener> (component, std::move (changed)))
{
    listener->rewatch();
}

OnScreenWatch::~OnScreenWatch() = default;

bool OnScreenWatch::isOnScreen() const
{
    return listener->isOnScreen();
}
