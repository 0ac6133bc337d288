#include "PatternManager.h"

#include "PluginProcessor.h"
#include "PluginWindow.h"

#include <string_view>

// JUCE's own file dialog, shown where no zenity or kdialog is installed, keeps
// the keyboard focus on itself, where typing goes nowhere: whenever the dialog
// has the focus, its name box takes it.
class PatternManager::NameBoxFocus : private juce::FocusChangeListener
{
public:
    // For the dialog a chooser has just opened; null when it is none of JUCE's.
    static std::unique_ptr<NameBoxFocus> forOpenDialog()
    {
        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        auto* nameBox = dialog != nullptr ? findNameBox (*dialog) : nullptr;
        return nameBox != nullptr ? std::unique_ptr<NameBoxFocus> (new NameBoxFocus (*dialog, *nameBox)) : nullptr;
    }

    ~NameBoxFocus() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

private:
    NameBoxFocus (juce::Component& d, juce::TextEditor& n) : dialog (&d), nameBox (&n)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        globalFocusChanged (juce::Component::getCurrentlyFocusedComponent());
    }

    static juce::TextEditor* findNameBox (juce::Component& dialog)
    {
        if (auto* browser = findBrowser (dialog))
            for (auto* child : browser->getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && ! editor->isReadOnly())
                    return editor;

        return nullptr;
    }

    static juce::FileBrowserComponent* findBrowser (juce::Component& c)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
            return browser;

        for (auto* child : c.getChildren())
            if (auto* browser = findBrowser (*child))
                return browser;

        return nullptr;
    }

    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused != nullptr && focused == dialog.getComponent() && nameBox != nullptr)
            nameBox->grabKeyboardFocus();
    }

    juce::Component::SafePointer<juce::Component> dialog;
    juce::Component::SafePointer<juce::TextEditor> nameBox;
};

PatternManager::PatternManager (KOLVEXAudioProcessor& p) : audioProcessor (p) {}

PatternManager::~PatternManager()
{
    closeBox();
    closeChooser();
    setOwner (nullptr);
}

//==============================================================================
// Dialogs

// Both dialogs open in the user's own documents folder (commonDocumentsDirectory
// is /opt on Linux), or in the home folder where there is none.
juce::File PatternManager::startFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void PatternManager::exportPatterns (juce::Component* newOwner)
{
    setOwner (newOwner);
    launch ("Export Patterns to a file",
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::warnAboutOverwriting,
            [this] (const juce::File& chosen) { exportPatternsWriter (chosen); });
}

void PatternManager::importPatterns (const TensionParameters& tensions, juce::Component* newOwner)
{
    setOwner (newOwner);
    launch ("Import Patterns from a file", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            [this, tensions] (const juce::File& chosen) { importPatternsReader (chosen, tensions); });
}

// The chooser is kept until the next one replaces it: releasing it inside its own
// callback would delete it while JUCE is still returning through it.
void PatternManager::launch (const juce::String& title, int flags, std::function<void (const juce::File&)> onChosen)
{
    nameBoxFocus.reset();
    // JUCE's own dialog opens inside the plug-in's window that asked, at its scale:
    // as a window of its own, one click on the host's window would put it behind.
    chooser =
        std::make_unique<juce::FileChooser> (title, startFolder(), "*.kvpat", true, false, pluginWindowOf (owner.getComponent()));
    chooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& c) { onChosen (c.getResult()); });
    nameBoxFocus = NameBoxFocus::forOpenDialog();
}

void PatternManager::closeChooser()
{
    nameBoxFocus.reset();
    chooser.reset();
}

void PatternManager::setOwner (juce::Component* newOwner)
{
    if (owner == newOwner)
        return;

    if (owner != nullptr)
        owner->removeComponentListener (this);

    owner = newOwner;

    if (owner != nullptr)
        owner->addComponentListener (this);
}

// The dialog and the boxes are inside the window and end with it. A box the
// dialog opened itself (its overwrite question) is JUCE's: dismissed, JUCE deletes
// it, but not once the window it is in goes (JUCE leaves it to the parent, which
// deletes no child), so it goes here.
void PatternManager::componentBeingDeleted (juce::Component& window)
{
    window.removeComponentListener (this);
    owner = nullptr;

    std::vector<juce::Component::SafePointer<juce::Component>> dialogBoxes;

    for (auto* child : window.getChildren())
        if (auto* box = dynamic_cast<juce::AlertWindow*> (child); box != nullptr && box != messageBox.get())
            dialogBoxes.push_back (box);

    for (auto& box : dialogBoxes)
        delete box.getComponent();

    closeBox();
    closeChooser();
}

//==============================================================================
// Export

juce::File PatternManager::withExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().isNotEmpty() || chosen.existsAsFile()) // an existing file was confirmed in the dialog
        return chosen;

    return chosen.withFileExtension (extension);
}

void PatternManager::exportPatternsWriter (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto target = withExtension (chosen);

    // The dialog asked about the name the user typed, not about this one.
    if (target != chosen && target.exists())
        confirmReplacing (target);
    else
        writeAndReport (target);
}

void PatternManager::confirmReplacing (const juce::File& target)
{
    showBox (juce::MessageBoxIconType::QuestionIcon, "Replace File?",
             target.getFullPathName() + "\nexists already. Do you want to replace it?", { "Replace", "Cancel" },
             [this, target] (int result)
             {
                 if (result == 1)
                     writeAndReport (target);
             });
}

void PatternManager::writeAndReport (const juce::File& target)
{
    if (writeFileReplacing (target, patternFileText()))
        showBox (juce::MessageBoxIconType::InfoIcon, "Export Successful",
                 "Patterns exported successfully to:\n" + target.getFullPathName(), { "OK" });
    else
        showBox (juce::MessageBoxIconType::WarningIcon, "Export Failed",
                 "Failed to write pattern file:\n" + target.getFullPathName(), { "OK" });
}

// The user's own points of each pattern, also of one the sequencer was opened on
// again while the dialog was open.
std::string PatternManager::patternFileText() const
{
    std::string text;
    std::vector<PPoint> points;

    for (int i = 0; i < (int) audioProcessor.patterns.size(); ++i)
    {
        if (! audioProcessor.sequencer->copyOwnPoints (i, points))
            points = audioProcessor.patterns[(size_t) i]->getPoints();

        text += Pattern::toText (points);
        text += "\r\n";
    }

    return text;
}

// Written beside the target and moved over it, so the target holds the old
// content or the new one, never a part. Every byte is checked on disk: a write
// that a full disk or a size limit cut short reports no error of its own.
bool PatternManager::writeFileReplacing (const juce::File& target, const std::string& text)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    bool written;
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        written = out.openedOk() && out.write (text.data(), text.size());
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    return written && temporary.getFile().getSize() == (juce::int64) text.size() && temporary.overwriteTargetFileWithTemporary();
}

//==============================================================================
// Import

namespace
{
// The characters up to the next line feed, or to the end, taken off the front of
// `text` with the line feed. A CR of a CR LF end stays: point text reads it as a blank.
std::string_view takeLine (std::string_view& text)
{
    const auto end = std::min (text.find ('\n'), text.size());
    const auto line = text.substr (0, end);
    text.remove_prefix (std::min (end + 1, text.size()));
    return line;
}
} // namespace

void PatternManager::importPatternsReader (const juce::File& chosen, const TensionParameters& tensions)
{
    if (chosen == juce::File())
        return;

    const auto path = chosen.getFullPathName();

    switch (readPatternFile (chosen, tensions))
    {
        case ReadResult::imported: audioProcessor.tellHostStateChanged(); break;
        case ReadResult::missing: break;
        case ReadResult::unreadable:
            showBox (juce::MessageBoxIconType::WarningIcon, "Import Failed", "Failed to read pattern file:\n" + path, { "OK" });
            break;
        case ReadResult::notPatternFile:
            showBox (juce::MessageBoxIconType::WarningIcon, "Import Failed", "Not a pattern file:\n" + path, { "OK" });
            break;
    }
}

// Point text and nothing else, line by line, and at least one point: words, a
// partial group or an empty file would otherwise empty patterns without a trace.
bool PatternManager::isPatternFileText (std::string_view text)
{
    int points = 0;

    // a line a pattern; lines after the last are not read
    for (size_t line = 0; line < PatternBank::size() && ! text.empty(); ++line)
    {
        const auto groups = Pattern::countWholeGroups (takeLine (text));

        if (groups < 0)
            return false;

        points += groups;
    }

    return points > 0;
}

PatternManager::ReadResult PatternManager::readPatternFile (const juce::File& file, const TensionParameters& tensions)
{
    if (! file.existsAsFile())
        return ReadResult::missing;

    // Read at most one byte past the limit: a device or a growing file ends here too.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return ReadResult::unreadable;

    juce::MemoryBlock content;
    in.readIntoMemoryBlock (content, maxFileSize + 1);

    if (in.getStatus().failed())
        return ReadResult::unreadable;

    std::string_view text (static_cast<const char*> (content.getData()), content.getSize());
    if (text.substr (0, 3) == "\xef\xbb\xbf") // a byte-order mark, as an editor may add one
        text.remove_prefix (3);

    if ((juce::int64) content.getSize() > maxFileSize || ! isPatternFileText (text))
        return ReadResult::notPatternFile;

    // An open sequencer would give the pattern it was opened on its backup back
    // over the imported points when it closes.
    if (audioProcessor.sequencer->isOpen)
    {
        audioProcessor.sequencer->close();
        audioProcessor.setUIMode (UIMode::Normal);
    }

    // A pattern is replaced only when its line is there: one past the end of a
    // short file keeps its points.
    for (auto& pattern : audioProcessor.patterns)
    {
        if (text.empty())
            break;

        pattern->tension = tensions.tension;
        pattern->tensionAtk = tensions.tensionAtk;
        pattern->tensionRel = tensions.tensionRel;
        pattern->dualTension = tensions.dualTension;

        pattern->loadStoredText (std::string (takeLine (text)));
    }

    return ReadResult::imported;
}

//==============================================================================
// Boxes

// A box of this manager's own, associated with the window that asked: it is
// closed when that window goes or the next box replaces it.
void PatternManager::showBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::StringArray& buttons, std::function<void (int)> onResult)
{
    closeBox();

    auto* associated = owner.getComponent();
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    messageBox.reset (
        lookAndFeel.createAlertWindow (title, message, buttons[0], buttons[1], buttons[2], icon, buttons.size(), associated));

    // A box deleted by closeBox() still reports to the modal manager later: it is
    // then gone, and the result means nothing.
    juce::Component::SafePointer<juce::AlertWindow> box (messageBox.get());

    messageBox->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [this, box, onResult] (int result)
                                     {
                                         if (box == nullptr)
                                             return;

                                         const auto finished = std::move (
                                             messageBox); // released when this returns, after any box that follows is shown
                                         if (onResult)
                                             onResult (result);
                                     }),
                                 false);
}

void PatternManager::closeBox()
{
    messageBox.reset();
}
