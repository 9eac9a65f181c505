// The measurement step's files: a saved curve opens again as the held curve, bad files are refused
// with their reason and change nothing, a save that cannot be written loses nothing, the picture
// is the graph as shown, and the folder of the last file is remembered. The summary page of both
// speakers is saved the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#if defined (__linux__)
 #include <linux/capability.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

#include "widgets/AudioRouteLine.h"
#include "widgets/GraphNotice.h"
#include "widgets/GraphView.h"
#include "app/MeasurementFile.h"
#include "audio/QuarvelAudioEngine.h"
#include "ScreenTestSupport.h"
#include "audio/SpeakerSetting.h"
#include "screens/StepSix.h"

namespace
{
using quarveltest::click;

// Hands out the engine's own array by reference; the fixtures below take their length and order
// from it, so index i means the same frequency throughout.
const auto& measuredFreqs()
{
    return QuarvelAudioEngine::getInstance()->getMeasuredFreqs();
}

/** Shows a current curve as a measurement would: a wavy response. Its 40-280 Hz mean is not
    0 dB, so that opening it again shows the shift to the band mean. */
void showCurve (GraphView* graph, double phase = 0.0)
{
    // In dB at first. With phase 0 the first value is 4.0; another phase moves the wave along, so
    // two calls with different phases give curves that can be told apart.
    juce::Array<float> db;
    for (int i = 0; i < measuredFreqs().size(); ++i)
        db.add ((float) (4.0 + 7.0 * std::sin (i / 9.0 + phase) + 0.013 * i));

    SpeakerSetting record;
    std::vector<float> values;
    for (float v : db)
        values.push_back (v / 20.0f);
    // setFFTData gets a bare pointer without a length, so values must hold one entry, dB / 20, for
    // each measured frequency.
    record.setFFTData (values.data());
    graph->refresh (true, &record, &measuredFreqs());
}

// Sorted, because the order in which a folder lists its entries is not fixed and the tests compare
// the whole list. Subfolders are named but not entered.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());  // hidden ones too: a temporary file would be one
    names.sort (false);
    return names;
}

// Compares exactly, without a tolerance. NaN is unequal even to itself, so two NaNs at the same
// index are matched explicitly; otherwise a curve holding one would differ from its own copy.
bool sameValues (const juce::Array<float>& a, const juce::Array<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (! (a[i] == b[i] || (std::isnan (a[i]) && std::isnan (b[i]))))
            return false;
    return true;
}

// juce::String takes a plain char pointer as ASCII, so literals with curly quotes or an ellipsis
// have to come through here to keep those characters.
juce::String utf8 (const char* s)
{
    return juce::String (juce::CharPointer_UTF8 (s));
}

/** The mean in dB of the values (dB / 20) above 40 Hz up to and including the first graph
    frequency past 280 Hz; the graph's frequencies are 44100 / 16384 Hz apart. */
double bandMeanDb (const juce::Array<float>& values, const juce::Array<float>& freqs)
{
    // About 2.69 Hz. With points at multiples of it, the band starts at the 15th (40.37 Hz) and
    // ends with the 105th (282.62 Hz), the first past 280; the 106th (285.31 Hz) is beyond 280 +
    // spacing = 282.69. That makes 91 values.
    const double spacing = 44100.0 / 16384.0;
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < values.size(); ++i)
        if (freqs[i] > 40.0f && freqs[i] < 280.0 + spacing)
        {
            sum += values[i] * 20.0;
            ++count;
        }
    // Needs at least one frequency in the band: with none this is 0 / 0, a NaN.
    return sum / count;
}

/** The dialog's button that reads text, or nullptr. */
juce::Button* buttonOf (juce::Component* dialog, const juce::String& text)
{
    // Looks at direct children alone, and passes over those that are not text buttons.
    for (auto* child : dialog->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// A file that cannot be read or holds nothing counts as a failure, so a save that wrote no bytes
// cannot pass as plain ASCII.
bool allAscii (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() == 0)
        return false;
    // The cast is needed where char is signed: the byte 0xC3 would be negative there and slip
    // under 0x80.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if ((unsigned char) bytes[i] >= 0x80)
            return false;
    return true;
}

#if defined (__linux__)
/** Root writes into read-only folders anyway; while this lives, this thread gives that up. */
class WithoutOverridingPermissions
{
public:
    // Reads the thread's capabilities into saved, then sets a copy with one bit cleared. If either
    // call fails, changed stays false and the destructor leaves things alone.
    WithoutOverridingPermissions()
    {
        if (syscall (SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        // Clears the bit in the effective set alone. It stays in the permitted set, which is what
        // allows the destructor to raise it again.
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        changed = syscall (SYS_capset, &header, reduced) == 0;
    }
    ~WithoutOverridingPermissions()
    {
        if (changed)
            syscall (SYS_capset, &header, saved);
    }

private:
    // The pid 0 means the calling thread. Version 3 of the interface passes the sets as two 32-bit
    // halves, hence the arrays of two.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool changed = false;
};
#endif

// Gives each test its own screen and its own empty folder, so that checks on the folder's whole
// content see nothing from another test.
class StepSixFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile just picks an unused name, with the argument as its extension; the folder
        // itself is made by the next line.
        folder = juce::File::createTempFile ("quarvel-files");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override
    {
        // One test leaves the folder read-only, and entries cannot be deleted from such a folder,
        // so write access comes back first.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    juce::String noticeText() const { return screen.getNotice()->getText(); }

    /** Both speakers measured, so that there is a summary to save. */
    void measureBothSpeakers()
    {
        for (int speaker : { 0, 1 })
        {
            // The two records get opposite signs in the last argument, so the speakers do not
            // share one result.
            auto record = quarveltest::suggestingRecord (speaker, 56, 6, 4, speaker == 0 ? 3.0f : -3.0f);
            screen.beginningAnalysis();
            // Handing over a ready record with its outcome ends the analysis without any sound
            // being played or recorded. The second speaker's curve stays on the graph, so a
            // measurement and a picture can be saved afterwards too.
            screen.endingAnalysis (record.get(), measuredFreqs(), MeasurementOutcome::measured);
        }
    }

    StepSix screen;
    // Initialised from screen, so it has to be declared after it.
    GraphView* graph = screen.getGraphView();
    juce::File folder;
};
} // namespace

TEST_F (StepSixFiles, SavedCurveOpensAgainAsTheHeldCurve)
{
    showCurve (graph);
    SAudioRoute route;
    route.outputDevice = route.inputDevice = "Interface M\xc3\xbcller";
    screen.setDeviceDescription (AudioRouteLine::describe (route));
    const auto file = folder.getChildFile ("today.txt");
    ASSERT_TRUE (screen.saveTo (file));
    EXPECT_EQ (noticeText(), utf8 ("Saved the measurement as \xe2\x80\x9ctoday.txt\xe2\x80\x9d."));
    EXPECT_FALSE (screen.getNotice()->isProblem());

    // Plain ASCII, which any program reads in any locale; the device's name survives escaped.
    EXPECT_TRUE (allAscii (file));
    const auto lines = juce::StringArray::fromLines (file.loadFileAsString());
    EXPECT_EQ (lines[0], "* VESSIK Quarvel v.1.0.36 measurement");
    EXPECT_TRUE (lines.contains ("* Devices: Output: Interface M\\u00FCller (1/2); Input: Interface M\\u00FCller (1)"))
        << lines.joinIntoString ("\n");
    // Comment lines start with an asterisk, and the empty entry after the final line break is left
    // out as well. With points at multiples of 2.69 Hz, the 8th (21.53 Hz) to the 185th (497.96
    // Hz) are in range: 185 - 8 + 1 = 178.
    int pairs = 0;
    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith ("*"))
            ++pairs;
    EXPECT_EQ (pairs, 178) << "every graph point from 20 to 500 Hz, 44100 / 16384 Hz apart";
    EXPECT_FALSE (file.loadFileAsString().contains ("\r"));

    // The screen's current curve stays; the file comes back as the held one.
    const auto current = graph->getCurveData (GraphView::CurrentCurve);
    // current was copied before this call, so the comparison below shows whether opening changed
    // the curve.
    ASSERT_TRUE (screen.openFrom (file));
    EXPECT_EQ (noticeText(), utf8 ("Opened \xe2\x80\x9ctoday.txt\xe2\x80\x9d as the held measurement."));
    EXPECT_TRUE (graph->shouldDrawCurve (GraphView::HeldCurve));
    EXPECT_TRUE (sameValues (graph->getCurveData (GraphView::CurrentCurve), current));

    const auto& held = graph->getCurveData (GraphView::HeldCurve);
    const auto& freqs = graph->getFrequencies();
    ASSERT_EQ (held.size(), current.size());
    // The curve comes back moved to its band mean, as every opened file is.
    const double mean = bandMeanDb (current, freqs);
    // With a mean near 0 dB, a curve that was not moved would pass the comparison too. With a mean
    // of 4 dB, a point at 6 dB has to come back at 2 dB.
    ASSERT_GT (std::abs (mean), 2.0) << "the fixture must show the shift";
    int compared = 0;
    for (int i = 0; i < held.size(); ++i)
    {
        // The file holds nothing outside this range, so there is no saved value to compare with.
        if (freqs[i] < 20.0f || freqs[i] > 500.0f)
            continue;
        // Printed to 0.001 dB, which the mean of the printed values also is off by at most;
        // the curve's values are dB / 20.
        EXPECT_NEAR (held[i] * 20.0, current[i] * 20.0 - mean, 0.0011) << freqs[i] << " Hz";
        ++compared;
    }
    // Proves that the loop really compared the points and did not skip its way to a pass.
    EXPECT_EQ (compared, 178);

    // The same file opened before any measurement draws the same held curve.
    StepSix fresh;
    // This screen has no current curve to take anything from, so what is drawn must come from the
    // file alone. The values must match exactly, as both screens read the same text.
    ASSERT_TRUE (fresh.openFrom (file));
    EXPECT_TRUE (sameValues (fresh.getGraphView()->getCurveData (GraphView::HeldCurve), held));
    EXPECT_FALSE (fresh.getGraphView()->shouldDrawCurve (GraphView::CurrentCurve));
}

// Each case makes one file, tries to open it, and checks the notice, then both curves against
// copies taken before the first attempt. A refusal that had changed something would so show under
// the name of its case.
TEST_F (StepSixFiles, BadFilesAreRefusedWithTheirReasonAndTheHeldCurveStays)
{
    // A good file to cut short: our own.
    showCurve (graph);
    const auto good = folder.getChildFile ("good.txt");
    ASSERT_TRUE (screen.saveTo (good));
    // trimEnd drops the final line break, which would otherwise add an empty entry and put the
    // count off by one.
    const auto goodLines = juce::StringArray::fromLines (good.loadFileAsString().trimEnd());
    const int cutLine = goodLines.size() - 40;
    juce::StringArray truncated;
    for (int i = 0; i < cutLine - 1; ++i)
        truncated.add (goodLines[i]);
    truncated.add (goodLines[cutLine - 1].upToFirstOccurrenceOf ("\t", false, false));

    juce::MemoryBlock png;
    {
        // The stream sits in a block of its own because it brings the memory block to its final
        // size when destroyed; png must not be used before that.
        juce::MemoryOutputStream out (png, false);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (screen.createGraphPicture(), out));
    }

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;  // nothing: the file is missing
        // Null where the text has to be put together at run time, as it names cutLine.
        const char* reason;
    };
    // The inner lambda keeps its own copy of the text, since it runs later, when the argument is
    // gone. The fixed line ending keeps the bytes the same on each platform.
    const auto text = [] (const juce::String& t) { return [t] (const juce::File& f) { f.replaceWithText (t, false, false, "\n"); }; };
    // Each file is meant to have one thing wrong. few.txt has three points, but 1000 Hz is out of
    // range and two remain; dense.txt has its five, all within 0.4 Hz. The split literal before
    // abc is needed because a hex escape would swallow those letters as further digits.
    const std::vector<Case> cases {
        { "missing.txt", nullptr, "the file does not exist" },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, "it is a folder, not a file" },
        { "empty.txt", text (""), "the file is empty" },
        { "graph.png", [&] (const juce::File& f) { f.replaceWithData (png.getData(), png.getSize()); }, "it is not a text file" },
        { "huge.txt", [] (const juce::File& f) {
              // One byte over the limit, the smallest size to be refused. Spaces are ordinary
              // text, so the size is the one thing to object to.
              juce::MemoryBlock spaces (MeasurementFile::maxFileBytes + 1);
              spaces.fillWith (' ');
              f.replaceWithData (spaces.getData(), spaces.getSize());
          }, "the file is larger than 4 MB, too large for a measurement" },
        { "cut short.txt", text (truncated.joinIntoString ("\n")),
          nullptr /* worked out below: the line depends on the comments */ },
        { "words.txt", text ("20 1\n40 2\nabc def\n"), "line 3 holds \xe2\x80\x9c" "abc\xe2\x80\x9d, which is not a number" },
        { "falling.txt", text ("20 1\n40 2\n60 3\n50 4\n100 5\n"), "the frequency on line 4 is not above the one before it" },
        { "nan.txt", text ("20 1\n40 nan\n"), "line 2 holds \xe2\x80\x9cnan\xe2\x80\x9d, which is not a finite number" },
        { "inf.txt", text ("20 1\n40 2\n80 3\ninf 4\n"), "line 4 holds \xe2\x80\x9cinf\xe2\x80\x9d, which is not a finite number" },
        { "few.txt", text ("* two points only\n100 1\n200 2\n1000 3\n"), "it has fewer than 5 points between 20 and 500 Hz" },
        { "dense.txt", text ("100.0 1\n100.1 2\n100.2 3\n100.3 4\n100.4 5\n"),
          "its points between 20 and 500 Hz lie too close together to draw" },
    };

    // The first curve becomes the held one and a second, with another phase, the current one. Both
    // places are then filled with different curves, so losing or swapping either would be noticed.
    click (screen.getHoldButton());
    showCurve (graph, 1.0);
    const auto heldBefore = graph->getCurveData (GraphView::HeldCurve);
    const auto currentBefore = graph->getCurveData (GraphView::CurrentCurve);
    ASSERT_FALSE (heldBefore.isEmpty());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        // An empty std::function tests false, which leaves the missing file missing.
        if (c.make)
            c.make (file);

        const juce::String reason = c.reason != nullptr ? utf8 (c.reason)
                                                        : "line " + juce::String (cutLine) + " has only one number where a frequency and a level belong";
        EXPECT_FALSE (screen.openFrom (file));
        EXPECT_EQ (noticeText(), utf8 ("Could not open \xe2\x80\x9c") + c.name + utf8 ("\xe2\x80\x9d: ") + reason + ".");
        EXPECT_TRUE (screen.getNotice()->isProblem());
        EXPECT_TRUE (screen.getNotice()->isVisible());
        EXPECT_TRUE (sameValues (graph->getCurveData (GraphView::HeldCurve), heldBefore));
        EXPECT_TRUE (sameValues (graph->getCurveData (GraphView::CurrentCurve), currentBefore));
    }

   #if defined (__linux__)
    // A pipe would wait for a writer for ever: refused without reading.
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (screen.openFrom (pipe));
    EXPECT_EQ (noticeText(), utf8 ("Could not open \xe2\x80\x9cpipe\xe2\x80\x9d: it is not a text file."));
    EXPECT_TRUE (sameValues (graph->getCurveData (GraphView::HeldCurve), heldBefore));
   #endif
}

TEST_F (StepSixFiles, SaveAsksBeforeReplacingTheFileItReallyWrites)
{
    // One setup serves all three kinds of save in the table below.
    measureBothSpeakers();
    using SavedFile = StepSix::SavedFile;
    struct Case
    {
        // What the chooser returns. The extension follows from the kind of save: lounge becomes
        // lounge.txt for a measurement and lounge.png for a picture, while den.txt keeps its name.
        const char* typed;
        const char* written;  // the name with the extension the chooser's answer lacked
        SavedFile what;
        // The notice up to the opening quote; the written name and the closing quote are added in
        // the loop.
        const char* saved;
    };
    const Case cases[] = {
        { "lounge", "lounge.txt", SavedFile::measurement, "Saved the measurement as \xe2\x80\x9c" },
        { "lounge", "lounge.png", SavedFile::picture, "Saved a picture of the graph as \xe2\x80\x9c" },
        { "den.txt", "den.txt", SavedFile::measurement, "Saved the measurement as \xe2\x80\x9c" },
        { "both", "both.png", SavedFile::summary, "Saved the summary of both speakers as \xe2\x80\x9c" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written);
        const auto written = folder.getChildFile (c.written);
        // The old file has the final name, not the typed one. A check made on the typed "lounge"
        // would find no such file and replace lounge.txt without a question.
        ASSERT_TRUE (written.replaceWithText ("last week's\n", false, false, "\n"));
        const auto savedNotice = utf8 (c.saved) + c.written + utf8 ("\xe2\x80\x9d.");

        // Cancel keeps the file there as it was, and nothing says "Saved".
        screen.getNotice()->dismiss();
        screen.saveChosenFile (folder.getChildFile (c.typed), c.what);
        EXPECT_EQ (written.loadFileAsString(), "last week's\n") << "replaced without asking";
        EXPECT_NE (noticeText(), savedNotice);
        auto* question = screen.getReplaceQuestion();
        ASSERT_NE (question, nullptr) << "a file already there is replaced only when the user agrees";
        EXPECT_TRUE (question->getDescription().contains (utf8 ("\xe2\x80\x9c") + c.written + utf8 ("\xe2\x80\x9d already exists")))
            << question->getDescription();
        ASSERT_NE (buttonOf (question, StepSix::keepButtonText), nullptr);
        click (buttonOf (question, StepSix::keepButtonText));
        EXPECT_EQ (screen.getReplaceQuestion(), nullptr);
        EXPECT_EQ (written.loadFileAsString(), "last week's\n");
        EXPECT_TRUE (noticeText().isEmpty()) << noticeText();

        // Replace writes it.
        screen.saveChosenFile (folder.getChildFile (c.typed), c.what);
        // Fetched again, since the first dialog is gone once its button was clicked.
        question = screen.getReplaceQuestion();
        ASSERT_NE (question, nullptr);
        ASSERT_NE (buttonOf (question, StepSix::replaceButtonText), nullptr);
        click (buttonOf (question, StepSix::replaceButtonText));
        EXPECT_EQ (screen.getReplaceQuestion(), nullptr);
        EXPECT_EQ (noticeText(), savedNotice);
        EXPECT_NE (written.loadFileAsString(), "last week's\n");
        // Leaves the folder empty for the next case and for the listing at the end, which expects
        // a single file.
        EXPECT_TRUE (written.deleteFile());
    }

    // A name nothing has is saved at once, with its extension.
    screen.saveChosenFile (folder.getChildFile ("porch"), SavedFile::measurement);
    EXPECT_EQ (screen.getReplaceQuestion(), nullptr);
    EXPECT_EQ (noticeText(), utf8 ("Saved the measurement as \xe2\x80\x9cporch.txt\xe2\x80\x9d."));
    // The whole listing is compared, so a leftover temporary file or a second file without the
    // extension would fail here.
    EXPECT_EQ (filesIn (folder), juce::StringArray ("porch.txt"));
}

#if defined (__linux__) || defined (__APPLE__)
TEST_F (StepSixFiles, SaveIntoAReadOnlyFolderSaysSoAndLeavesTheFolderAsItWas)
{
    const auto existing = folder.getChildFile ("last week.txt");
    ASSERT_TRUE (existing.replaceWithText ("* last week's curve\n20 1\n", false, false, "\n"));
    showCurve (graph);
    // Applies to the folder alone: the permissions of the file in it are not touched, so the
    // refusal expected below comes from the folder. It is done while the thread still has its full
    // rights.
    ASSERT_TRUE (folder.setReadOnly (true));

   #if defined (__linux__)
    // Needs a name to last until the end of the test; an unnamed temporary would give the rights
    // back at the end of this statement.
    WithoutOverridingPermissions asOrdinaryUser;
   #endif
    // Checks the premise: if a file could still be created, the refusals below would fail for a
    // reason that has nothing to do with the screen.
    ASSERT_FALSE (juce::File (folder.getChildFile ("probe")).create().wasOk()) << "the folder must be read-only for this test";

    // The name is taken, so the notice has to add that the old file is unchanged. The next save,
    // under a new name, must leave that sentence out.
    EXPECT_FALSE (screen.saveTo (existing));
    EXPECT_EQ (noticeText(), utf8 ("Could not save \xe2\x80\x9clast week.txt\xe2\x80\x9d: the folder cannot be written to "
                                   "(permission denied). The file already there is unchanged."));
    EXPECT_TRUE (screen.getNotice()->isProblem());

    EXPECT_FALSE (screen.saveTo (folder.getChildFile ("new.txt")));
    EXPECT_EQ (noticeText(), utf8 ("Could not save \xe2\x80\x9cnew.txt\xe2\x80\x9d: the folder cannot be written to "
                                   "(permission denied)."));
    EXPECT_FALSE (screen.savePictureTo (folder.getChildFile ("graph.png")));
    EXPECT_EQ (noticeText(), utf8 ("Could not save \xe2\x80\x9cgraph.png\xe2\x80\x9d: the folder cannot be written to "
                                   "(permission denied)."));
    // The summary needs both speakers' results, so that the refusal that follows is about the
    // folder and not about having nothing to save.
    measureBothSpeakers();
    EXPECT_FALSE (screen.saveSummaryTo (folder.getChildFile ("summary.png")));
    EXPECT_EQ (noticeText(), utf8 ("Could not save \xe2\x80\x9csummary.png\xe2\x80\x9d: the folder cannot be written to "
                                   "(permission denied)."));
    EXPECT_TRUE (screen.getNotice()->isProblem());

    EXPECT_EQ (existing.loadFileAsString(), "* last week's curve\n20 1\n");
    // Four saves have failed by now, and none may leave a partial or temporary file behind.
    EXPECT_EQ (filesIn (folder), juce::StringArray ("last week.txt"));
    EXPECT_TRUE (graph->shouldDrawCurve (GraphView::CurrentCurve)) << "the measurement is still there to save elsewhere";
}
#endif

// The refusal must come before the file is touched: no empty nothing.txt may be left.
TEST_F (StepSixFiles, NothingToSaveBeforeAMeasurement)
{
    const auto file = folder.getChildFile ("nothing.txt");
    EXPECT_FALSE (screen.saveTo (file));
    EXPECT_EQ (noticeText(), "There is no measurement to save yet.");
    EXPECT_FALSE (file.exists());
}

TEST_F (StepSixFiles, PictureIsTheGraphAsShown)
{
    showCurve (graph);
    // Holding the first curve and showing a second with another phase puts both kinds of curve
    // into the picture.
    click (screen.getHoldButton());
    showCurve (graph, 2.0);

    // What the screen shows in the graph's place, before the notice covers part of it.
    const auto shown = screen.createComponentSnapshot (graph->getBounds(), true, 1.0f);

    const auto file = folder.getChildFile ("graph.png");
    ASSERT_TRUE (screen.savePictureTo (file));
    EXPECT_EQ (noticeText(), utf8 ("Saved a picture of the graph as \xe2\x80\x9cgraph.png\xe2\x80\x9d."));

    juce::FileInputStream in (file);
    // Looks at the file's content, so a different format under a .png name would fail here;
    // loadFrom below would accept other formats too.
    ASSERT_TRUE (juce::PNGImageFormat().canUnderstand (in));
    const auto picture = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (picture.isValid());
    // Equal sizes make pixel (x, y) the same spot in both images, which the loop relies on.
    EXPECT_EQ (picture.getBounds(), graph->getLocalBounds());

    int blue = 0, crimson = 0, different = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);
            const auto s = shown.getPixelAt (x, y);
            // A channel may be off by one step of 255, to allow for rounding; anything more counts
            // as a different pixel.
            if (std::abs (p.getRed() - s.getRed()) > 1 || std::abs (p.getGreen() - s.getGreen()) > 1 || std::abs (p.getBlue() - s.getBlue()) > 1)
                ++different;
            if (p.getBlue() > 200 && p.getRed() < 60 && p.getGreen() < 60)
                ++blue;
            if (p.getRed() > 180 && p.getGreen() < 60 && p.getBlue() > 60 && p.getBlue() < 120)
                ++crimson;
        }
    EXPECT_EQ (different, 0);
    // Two graphs without curves would also differ nowhere. The coloured pixels show that there
    // really was something drawn to compare.
    EXPECT_GT (blue, 500);
    EXPECT_GT (crimson, 500);
}

TEST_F (StepSixFiles, TheLastFolderIsRememberedInTheSettingsOrForTheSession)
{
    const auto a = folder.getChildFile ("a");
    const auto b = folder.getChildFile ("b");
    ASSERT_TRUE (a.createDirectory());
    ASSERT_TRUE (b.createDirectory());
    // The same fallback the screen is expected to use: the documents folder where there is one,
    // otherwise the home folder, as on a machine without a documents folder.
    const auto documentsOrHome = [] {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }();
    ASSERT_TRUE (documentsOrHome.isDirectory());

    juce::PropertiesFile::Options options;
    // Declared outside the blocks below, so it outlives the screens that are given a pointer to it
    // and carries the folder from one to the next.
    juce::PropertiesFile settings (folder.getChildFile ("settings.xml"), options);

    {
        StepSix first;
        EXPECT_EQ (first.getLastFolder(), documentsOrHome);
        first.setPropertiesFile (&settings);
        first.openFrom (a.getChildFile ("no such file.txt"));  // a refused file still moves the folder
        EXPECT_EQ (settings.getValue (StepSix::lastFolderKey), a.getFullPathName());
        EXPECT_EQ (first.getLastFolder(), a);
    }
    {
        // The next run starts there.
        StepSix next;
        next.setPropertiesFile (&settings);
        EXPECT_EQ (next.getLastFolder(), a);
        // A kept folder that has gone no longer counts.
        ASSERT_TRUE (a.deleteRecursively());
        EXPECT_EQ (next.getLastFolder(), documentsOrHome);
    }
    {
        // Without settings, for this screen's life only.
        StepSix withoutSettings;
        // Without a curve the save would be refused, and the test is about a save that succeeds.
        showCurve (withoutSettings.getGraphView());
        ASSERT_TRUE (withoutSettings.saveTo (b.getChildFile ("m.txt")));
        EXPECT_EQ (withoutSettings.getLastFolder(), b);
        // A brand-new screen must not know the folder, which it would if the folder were kept in
        // something shared between screens.
        EXPECT_EQ (StepSix().getLastFolder(), documentsOrHome);
    }
}

TEST_F (StepSixFiles, FileButtonsSitOnTheTitleRowAndFollowWhatThereIsToSave)
{
    struct Place
    {
        juce::ImageButton* button;
        juce::Rectangle<int> bounds;
        const char* text;
    };
    // The buttons stand 8 pixels apart: 676 + 77 + 8 = 761 and 761 + 75 + 8 = 844. A change to one
    // width therefore moves its neighbours.
    const Place places[] = {
        { screen.getOpenButton(), { 676, 60, 77, 24 }, "Open\xe2\x80\xa6" },
        { screen.getSaveButton(), { 761, 60, 75, 24 }, "Save\xe2\x80\xa6" },
        { screen.getSavePictureButton(), { 844, 60, 120, 24 }, "Save picture\xe2\x80\xa6" },
    };
    for (const auto& p : places)
    {
        EXPECT_EQ (p.button->getBounds(), p.bounds);
        EXPECT_EQ (p.button->getButtonText(), utf8 (p.text));
        EXPECT_EQ (p.button->getNormalImage().getBounds(), p.button->getLocalBounds()) << "drawn at its size";
    }

    // Gives the states in the order Open, Save, Save picture, so one comparison checks all three
    // together.
    auto enabled = [this]
    {
        return std::vector<bool> { screen.getOpenButton()->isEnabled(), screen.getSaveButton()->isEnabled(),
                                   screen.getSavePictureButton()->isEnabled() };
    };
    EXPECT_EQ (enabled(), (std::vector<bool> { true, false, false })) << "nothing to save yet";

    screen.beginningAnalysis();
    EXPECT_EQ (enabled(), (std::vector<bool> { false, false, false })) << "locked while measuring";
    // The engine is one shared instance. A valid result left in it would undo the premise that the
    // measurement ending below has failed.
    ASSERT_FALSE (QuarvelAudioEngine::getInstance()->hasValidTestResults());
    screen.endingAnalysis();
    EXPECT_EQ (enabled(), (std::vector<bool> { true, false, false })) << "a failed measurement gives nothing to save";

    showCurve (graph);
    // Saved now, while there is a current curve; the file is opened again at the end, when the
    // graph is empty.
    const auto file = folder.getChildFile ("m.txt");
    ASSERT_TRUE (screen.saveTo (file));
    click (screen.getHoldButton());  // the current curve becomes the held one
    // Saving a measurement needs a current curve, while the picture needs just something drawn.
    // With the held curve alone, Save goes off and Save picture stays on.
    EXPECT_EQ (enabled(), (std::vector<bool> { true, false, true })) << "the held curve is in the picture";
    click (screen.getHoldButton());  // and a second hold clears the graph
    EXPECT_EQ (enabled(), (std::vector<bool> { true, false, false }));
    // An opened file comes in as the held curve, so it brings back the picture button but not
    // Save.
    ASSERT_TRUE (screen.openFrom (file));
    EXPECT_EQ (enabled(), (std::vector<bool> { true, false, true }));
}
