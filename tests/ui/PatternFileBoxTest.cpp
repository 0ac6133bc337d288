#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "UiTestSupport.h"
#include "XErrors.h"

// The export's and the import's dialog callbacks with a chosen file, and the
// boxes they show: what they say, that they go when answered, replaced or when
// the window that asked goes.
namespace
{
struct PatternFileBoxes : testing::Test
{
    std::unique_ptr<KOLVEXAudioProcessor> processor = std::make_unique<KOLVEXAudioProcessor>();
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("kvpat-box", "");

    void SetUp() override
    {
        keepXErrorsNonFatal();
        ASSERT_TRUE (folder.createDirectory());
        processor->patterns[0]->loadText ("0 0.25 0 1 1 0.75 0 1 ");
    }

    void TearDown() override
    {
        processor.reset();
        pumpMessages();
        folder.deleteRecursively();
    }

    PatternManager& manager() { return processor->patternManager; }
    juce::AlertWindow* box() { return manager().getMessageBox(); }

    // The box's title and its message, as the box describes itself.
    juce::String boxText() { return box() == nullptr ? juce::String ("no box") : box()->getName() + ": " + box()->getDescription(); }

    void press (const juce::String& buttonName)
    {
        ASSERT_NE (box(), nullptr);
        box()->triggerButtonClick (buttonName);
        pumpMessages (50);
    }

    void writeFile (const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }
};
} // namespace

TEST_F (PatternFileBoxes, ExportReportsWhereItWroteOrThatItFailed)
{
    const auto file = folder.getChildFile ("mine.kvpat");
    manager().exportPatternsWriter (file);
    EXPECT_TRUE (boxText().startsWith ("Export Successful")) << boxText();
    EXPECT_TRUE (boxText().contains ("Patterns exported successfully to:\n" + file.getFullPathName())) << boxText();
    EXPECT_EQ (box()->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("0 0.25 0 1 1 0.75 0 1 \r\n"));
    press ("OK");
    EXPECT_EQ (box(), nullptr);

    const auto nowhere = folder.getChildFile ("gone/mine.kvpat");
    manager().exportPatternsWriter (nowhere);
    EXPECT_TRUE (boxText().startsWith ("Export Failed")) << boxText();
    EXPECT_TRUE (boxText().contains ("Failed to write pattern file:\n" + nowhere.getFullPathName())) << boxText();
    EXPECT_EQ (box()->getAlertType(), juce::MessageBoxIconType::WarningIcon);

    manager().exportPatternsWriter (file);   // the next result replaces a box still shown
    EXPECT_TRUE (boxText().startsWith ("Export Successful")) << boxText();

    manager().exportPatternsWriter (juce::File());   // cancelled
    EXPECT_TRUE (boxText().startsWith ("Export Successful")) << boxText();
}

// A name typed without extension gets ".kvpat"; a file of that name the dialog
// did not ask about is replaced only when the user says so.
TEST_F (PatternFileBoxes, ANameWithoutExtensionIsWrittenWithOneAfterAskingAboutAnExistingFile)
{
    const auto typed = folder.getChildFile ("mine");
    const auto target = folder.getChildFile ("mine.kvpat");

    manager().exportPatternsWriter (typed);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (typed.exists());
    EXPECT_TRUE (boxText().contains (target.getFullPathName())) << boxText();

    writeFile (target, "kept\r\n");
    manager().exportPatternsWriter (typed);
    EXPECT_TRUE (boxText().startsWith ("Replace File?")) << boxText();
    EXPECT_EQ (target.loadFileAsString(), "kept\r\n");
    press ("Cancel");
    EXPECT_EQ (box(), nullptr);
    EXPECT_EQ (target.loadFileAsString(), "kept\r\n");

    manager().exportPatternsWriter (typed);
    press ("Replace");
    EXPECT_TRUE (target.loadFileAsString().startsWith ("0 0.25 0 1 "));
    EXPECT_TRUE (boxText().startsWith ("Export Successful")) << boxText();
}

// What is no pattern file changes nothing and says so, naming the file; a
// pattern file, a missing file or a cancelled dialog show nothing.
TEST_F (PatternFileBoxes, ImportOfWhatIsNoPatternFileNamesItInABox)
{
    const auto wav = folder.getChildFile ("loop.wav");
    writeFile (wav, std::string ("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00", 22));
    const auto before = Pattern::toText (processor->patterns[0]->getPoints());

    manager().importPatternsReader (wav, {});
    EXPECT_TRUE (boxText().startsWith ("Import Failed")) << boxText();
    EXPECT_TRUE (boxText().contains ("Not a pattern file:\n" + wav.getFullPathName())) << boxText();
    EXPECT_EQ (Pattern::toText (processor->patterns[0]->getPoints()), before);
    press ("OK");

    const auto patterns = folder.getChildFile ("p.kvpat");
    writeFile (patterns, "0 1 0 0 \r\n");
    for (const auto& file : { patterns, folder.getChildFile ("missing.kvpat"), juce::File() })
    {
        manager().importPatternsReader (file, {});
        EXPECT_EQ (box(), nullptr) << file.getFullPathName();
    }
    EXPECT_EQ (Pattern::toText (processor->patterns[0]->getPoints()), "0 1 0 0 ");
}

// No box outlives the window that asked, nor the processor.
TEST_F (PatternFileBoxes, BoxesGoWithTheWindowAndTheProcessor)
{
    auto window = std::make_unique<juce::Component>();
    manager().exportPatterns (window.get());
    ASSERT_TRUE (manager().isChooserOpen());
    manager().exportPatternsWriter (folder.getChildFile ("a.kvpat"));
    juce::Component::SafePointer<juce::AlertWindow> shown (box());
    ASSERT_NE (shown, nullptr);

    window.reset();
    EXPECT_EQ (shown, nullptr);
    EXPECT_FALSE (manager().isChooserOpen());
    pumpMessages();

    manager().exportPatternsWriter (folder.getChildFile ("b.kvpat"));   // no window: a box of the processor's own
    shown = box();
    processor.reset();
    EXPECT_EQ (shown, nullptr);
    pumpMessages();
}


// Both dialogs, JUCE's own where no zenity or kdialog is installed, open in one
// folder; when the window manager gives the new dialog the focus (done here by
// hand, as there is none), its name box takes it, so typing names the file.
TEST_F (PatternFileBoxes, DialogsOpenInOneFolderWithTheFocusInTheNameBox)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the dialogs are the desktop's own here";

    for (const bool isExport : { true, false })
    {
        SCOPED_TRACE (isExport ? "export" : "import");
        isExport ? manager().exportPatterns (nullptr) : manager().importPatterns ({}, nullptr);

        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        juce::FileBrowserComponent* browser = nullptr;
        juce::TextEditor* nameBox = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (child))
                    browser = b;
                if (auto* e = dynamic_cast<juce::TextEditor*> (child); e != nullptr && browser != nullptr && browser->isParentOf (e))
                    nameBox = e;
                find (*child);
            }
        };
        find (*dialog);
        ASSERT_NE (nameBox, nullptr);
        EXPECT_EQ (browser->getRoot().getFullPathName(), PatternManager::startFolder().getFullPathName());

        // the dialog can take the focus once its window is on the screen
        for (int tries = 0; tries < 40 && ! nameBox->hasKeyboardFocus (false); ++tries)
        {
            pumpMessages (50);
            if (! dialog->hasKeyboardFocus (true))
                dialog->grabKeyboardFocus();
        }
        EXPECT_TRUE (nameBox->hasKeyboardFocus (false));

        nameBox->setText ({});
        ASSERT_NE (dialog->getPeer(), nullptr);
        dialog->getPeer()->handleKeyPress (juce::KeyPress ('k', {}, 'k'));
        EXPECT_EQ (nameBox->getText(), "k");

        dialog->exitModalState (0);
        pumpMessages (50);
    }
}
