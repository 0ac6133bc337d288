#include <gtest/gtest.h>

#include "EditorProbe.h"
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
    juce::String boxText()
    {
        return box() == nullptr ? juce::String ("no box") : box()->getName() + ": " + box()->getDescription();
    }

    void press (const juce::String& buttonName)
    {
        ASSERT_NE (box(), nullptr);
        box()->triggerButtonClick (buttonName);
        pumpMessages (50);
    }

    // An empty file too, which replaceWithData would delete.
    void writeFile (const juce::File& file, const std::string& bytes)
    {
        file.deleteFile();
        ASSERT_TRUE (file.create() && file.appendData (bytes.data(), bytes.size()));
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

    manager().exportPatternsWriter (file); // the next result replaces a box still shown
    EXPECT_TRUE (boxText().startsWith ("Export Successful")) << boxText();

    manager().exportPatternsWriter (juce::File()); // cancelled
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
    const std::pair<const char*, std::string> notPatternFiles[] {
        { "loop.wav", std::string ("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00", 22) },
        { "x.kvpat", "hello world\r\nfoo bar baz\r\n" },
        { "empty.kvpat", "" },
    };
    const auto before = Pattern::toText (processor->patterns[0]->getPoints());

    for (const auto& [name, bytes] : notPatternFiles)
    {
        const auto file = folder.getChildFile (name);
        writeFile (file, bytes);

        manager().importPatternsReader (file, {});
        EXPECT_TRUE (boxText().startsWith ("Import Failed")) << name << ": " << boxText();
        EXPECT_TRUE (boxText().contains ("Not a pattern file:\n" + file.getFullPathName())) << boxText();
        EXPECT_EQ (Pattern::toText (processor->patterns[0]->getPoints()), before) << name;
        press ("OK");
    }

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

    manager().exportPatternsWriter (folder.getChildFile ("b.kvpat")); // no window: a box of the processor's own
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
                if (auto* e = dynamic_cast<juce::TextEditor*> (child);
                    e != nullptr && browser != nullptr && browser->isParentOf (e))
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

// In a window at either scale, both file dialogs (JUCE's own, where the desktop
// has none) and every box about the pattern file open inside the window, at its
// scale; closing the window closes them, the dialog's own question too.
class PatternFileDialogs : public testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "the dialogs are the desktop's own here";

        ASSERT_TRUE (folder.createDirectory());
        w.editor->setTopLeftPosition (200, 150);
        ASSERT_TRUE (w.putOnScreen());
    }

    void TearDown() override
    {
        w.editor.reset();
        pumpMessages();
        folder.deleteRecursively();
    }

    juce::Component* shown() const { return juce::Component::getCurrentlyModalComponent(); }

    // The dialog or box shown now has this title and lies inside the editor's
    // bounds, at the editor's scale.
    void expectShown (const juce::String& title) const
    {
        SCOPED_TRACE (title);
        auto* c = shown();
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getName(), title);
        const auto& editor = *w.editor;
        EXPECT_TRUE (editor.isParentOf (c));
        EXPECT_TRUE (editor.getScreenBounds().contains (c->getScreenBounds()))
            << "at " << c->getScreenBounds().toString() << ", the window at " << editor.getScreenBounds().toString();
        EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (c), GetParam());
    }

    // Opens a dialog from the settings menu (1001 import, 1002 export).
    juce::FileChooserDialogBox& openDialog (int menuId)
    {
        w.probe().settings().handleMenuResult (menuId);
        pumpMessages();
        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (shown());
        if (dialog == nullptr)
            throw std::runtime_error ("no dialog");
        return *dialog;
    }

    // Names a file of the folder in the dialog and presses its Save or Open.
    void choose (juce::FileChooserDialogBox& dialog, const juce::String& name)
    {
        auto* browser = find<juce::FileBrowserComponent> (dialog, [] (auto&) { return true; });
        auto* ok = find<juce::TextButton> (dialog, [] (juce::TextButton& b)
                                           { return b.getButtonText() == "Save" || b.getButtonText() == "Open"; });
        ASSERT_NE (browser, nullptr);
        ASSERT_NE (ok, nullptr);
        browser->setRoot (folder);
        browser->setFileName (name);
        ok->triggerClick();
        pumpMessages (50);
    }

    template <typename T>
    static T* find (juce::Component& c, const std::function<bool (T&)>& wanted)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child); t != nullptr && wanted (*t))
                return t;
            if (auto* deeper = find<T> (*child, wanted))
                return deeper;
        }
        return nullptr;
    }

    void answer (const juce::String& button)
    {
        auto* box = dynamic_cast<juce::AlertWindow*> (shown());
        ASSERT_NE (box, nullptr) << "no box to answer " << button;
        box->triggerButtonClick (button);
        pumpMessages (50);
    }

    OpenEditor w { 640, 640, GetParam() };
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("kvpat-dialog", "");
};

TEST_P (PatternFileDialogs, OpenInsideTheWindowAtItsScaleAndCloseWithIt)
{
    ASSERT_TRUE (folder.getChildFile ("old.kvpat").replaceWithText ("\r\n"));
    ASSERT_TRUE (folder.getChildFile ("mine.kvpat").replaceWithText ("\r\n"));
    ASSERT_TRUE (folder.getChildFile ("kept.kvpat").replaceWithText ("\r\n"));
    ASSERT_TRUE (folder.getChildFile ("loop.wav").replaceWithData ("RIFF\0\0\0\0WAVE", 12));

    auto& exportDialog = openDialog (1002);
    expectShown ("Export Patterns to a file");
    choose (exportDialog, "old.kvpat");
    expectShown ("File already exists"); // the dialog's own question
    writePng (w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, GetParam()),
              juce::File ("/tmp/kolvex-file-dialog-" + juce::String (GetParam()) + ".png"));
    answer ("Overwrite");
    expectShown ("Export Successful");
    answer ("OK");

    choose (openDialog (1002), "mine"); // the extension is added, and the file of that name is asked about
    expectShown ("Replace File?");
    answer ("Cancel");

    auto& importDialog = openDialog (1001);
    expectShown ("Import Patterns from a file");
    choose (importDialog, "loop.wav");
    expectShown ("Import Failed");
    answer ("OK");
    EXPECT_EQ (shown(), nullptr);

    // Closing the window with the dialog and its question open closes both.
    juce::Component::SafePointer<juce::Component> dialog (&openDialog (1002));
    choose (dynamic_cast<juce::FileChooserDialogBox&> (*dialog), "kept.kvpat");
    juce::Component::SafePointer<juce::Component> question (shown());
    ASSERT_NE (question, nullptr);
    ASSERT_EQ (question->getName(), "File already exists");

    w.editor.reset();
    pumpMessages (50);
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (question, nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (folder.getChildFile ("kept.kvpat").loadFileAsString(), "\r\n") << "nothing written after the window went";
}

INSTANTIATE_TEST_SUITE_P (Scales, PatternFileDialogs, testing::Values (1.0f, 1.5f),
                          [] (const testing::TestParamInfo<float>& scale)
                          { return "at" + std::to_string ((int) std::lround (scale.param * 100.0f)); });
