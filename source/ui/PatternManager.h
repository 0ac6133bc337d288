#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <string_view>

#include "../model/Pattern.h"

class KOLVEXAudioProcessor;

// Writes the processor's 12 patterns to a pattern file and reads them back: one
// line of point text per pattern, each ended by CR LF. The dialogs hand the
// chosen file to exportPatternsWriter / importPatternsReader, which tests call
// directly. Message thread only.
//
// Everything the window starts here opens inside it (JUCE's own dialog, where the
// desktop has none, and every box) and ends with it: the chooser and the boxes
// are closed when the component that started them is deleted, so no box
// outlives the window and no dialog writes or reads after it has gone.
class PatternManager : private juce::ComponentListener
{
public:
    static constexpr const char* extension = ".kvpat";
    // A point takes some 30 bytes: 1 MB holds near 3000 in each of the 12 patterns,
    // far more than drawing or the sequencer make. A larger file is no pattern file.
    static constexpr juce::int64 maxFileSize = 1 << 20;

    explicit PatternManager (KOLVEXAudioProcessor& processor);
    ~PatternManager() override;

    // Open the save or open dialog and return at once. `owner` is the window
    // component that asked; boxes are associated with it.
    void exportPatterns (juce::Component* owner);
    void importPatterns (const TensionParameters& tensions, juce::Component* owner);

    // What the dialogs call when they close; an empty file means cancelled.
    void exportPatternsWriter (const juce::File& chosen);
    void importPatternsReader (const juce::File& chosen, const TensionParameters& tensions);

    enum class ReadResult
    {
        imported,
        missing,
        unreadable,
        notPatternFile
    };

    // The file text of the 12 patterns, every line ended by CR LF.
    std::string patternFileText() const;
    // Replaces `target` in one step with `text`; false, leaving it as it was,
    // when any byte could not be written.
    static bool writeFileReplacing (const juce::File& target, const std::string& text);
    // Reads a pattern file into the patterns, closing the sequencer first.
    // Anything but a pattern file changes nothing.
    ReadResult readPatternFile (const juce::File& file, const TensionParameters& tensions);
    // Whether a file's text, after any byte-order mark, is one: each line read
    // holds whole groups of point text or nothing, and one holds a point.
    static bool isPatternFileText (std::string_view text);

    // The folder both dialogs start in.
    static juce::File startFolder();

    // The chosen file of a save dialog, which on Linux appends no extension.
    static juce::File withExtension (const juce::File& chosen);

    juce::AlertWindow* getMessageBox() const noexcept { return messageBox.get(); }
    bool isChooserOpen() const noexcept { return chooser != nullptr; }

private:
    class NameBoxFocus;

    KOLVEXAudioProcessor& audioProcessor;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<NameBoxFocus> nameBoxFocus;
    std::unique_ptr<juce::AlertWindow> messageBox;
    juce::Component::SafePointer<juce::Component> owner;

    void setOwner (juce::Component* newOwner);
    void launch (const juce::String& title, int flags, std::function<void (const juce::File&)> onChosen);
    void closeChooser();
    void componentBeingDeleted (juce::Component&) override;
    void writeAndReport (const juce::File& target);
    void confirmReplacing (const juce::File& target);
    void showBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                  const juce::StringArray& buttons, std::function<void (int)> onResult = {});
    void closeBox();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternManager)
};
