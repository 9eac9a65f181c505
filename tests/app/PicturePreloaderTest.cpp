// The picture preloader: what it hands to the image cache, that the cache keeps it, that a
// screen built afterwards takes the preloaded picture, that the later classes wait to be let go
// on, that it never replaces a picture someone decoded in the meantime, and that the message
// thread never waits for its thread.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "EmbeddedImageCatalogue.h"
#include "MessageLoop.h"
#include "look/PicturePreloader.h"
#include "screens/QuarvelSplashScreen.h"
#include "screens/StepFour.h"
#include "screens/StepSix.h"

namespace
{
juce::Image cached(const char* data)
{
    return juce::ImageCache::getFromHashCode((juce::int64) (juce::pointer_sized_int) data);
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

// The preloader never waits for its thread, and nothing else orders that thread's end before the
// process exits: a test that ends first leaves it touching statics that exit destroys (JUCE's
// string pool, the image cache), which the sanitizers report. A token kept in the thread's start
// hook says, once destroyed with what the thread shared, that the thread is done with them.
class ThreadEnd
{
public:
    PicturePreloader::StartHook hook(PicturePreloader::StartHook inner = {})
    {
        auto token = std::make_shared<Token>(ended);
        return [token, inner](const char* className) {
            if (inner)
                inner(className);
        };
    }

    /** True once the thread has let go of everything it shared (waits at most 120 s). */
    bool waited() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (! ended->load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ended->load(std::memory_order_acquire);
    }

private:
    struct Token
    {
        explicit Token(std::shared_ptr<std::atomic<bool>> flag) : ended(std::move(flag)) {}
        ~Token() { ended->store(true, std::memory_order_release); }
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};
} // namespace

TEST(PicturePreloader, HandsItsClassesDecodedPicturesToTheCacheAndKeepsThemThere)
{
    juce::ImageCache::releaseUnusedImages();
    ASSERT_FALSE(cached(QuarvelSplashScreen::splash_png).isValid()) << "another test left the picture in the cache";

    ThreadEnd threadEnd;
    auto owned = std::make_unique<PicturePreloader>(juce::StringArray { "QuarvelSplashScreen" },
                                                    juce::StringArray { "StepFour" }, threadEnd.hook());
    auto& preloader = *owned;
    preloader.handOver("QuarvelSplashScreen");

    int splashPictures = 0;
    for (const auto& entry : embeddedImageCatalogue())
    {
        if (juce::String(entry.className) != "QuarvelSplashScreen")
            continue;
        SCOPED_TRACE(entry.memberName);
        ++splashPictures;
        const auto picture = cached(entry.data);
        ASSERT_TRUE(picture.isValid()) << "not in the cache after waiting for its class";
        EXPECT_TRUE(samePixels(picture, juce::ImageFileFormat::loadFrom(entry.data, (size_t) entry.size)));
    }
    EXPECT_EQ(splashPictures, 4);

    // Not yet taken by any screen, and the cache still may not drop it.
    juce::ImageCache::releaseUnusedImages();
    EXPECT_TRUE(cached(QuarvelSplashScreen::splash_png).isValid());

    // A screen built now takes the preloaded picture instead of decoding its own.
    const auto preloaded = cached(QuarvelSplashScreen::splash_png);
    QuarvelSplashScreen splash;
    EXPECT_EQ(splash.getBackground().getPixelData(), preloaded.getPixelData());

    // The later class waits until it is let go on; classes it was not given stay out of the cache.
    quarveltest::pumpFor(200);
    EXPECT_FALSE(preloader.isFinished());
    preloader.continueWithTheRest();
    ASSERT_TRUE(quarveltest::pumpUntil([&] { return preloader.isFinished(); }, 20000));
    preloader.handOver();
    EXPECT_TRUE(cached(StepFour::step_4_png).isValid());
    EXPECT_FALSE(cached(StepSix::step6_png).isValid());

    owned.reset();
    EXPECT_TRUE(threadEnd.waited()) << "the thread still runs, or holds what it shared";
}

TEST(PicturePreloader, KeepsAPictureThatWasDecodedInTheMeantime)
{
    ThreadEnd threadEnd;
    auto owned = std::make_unique<PicturePreloader>(juce::StringArray {}, juce::StringArray { "StepSix" }, threadEnd.hook());
    auto& preloader = *owned;
    // The screen could not wait: the cache decodes the picture itself.
    const auto decodedHere = juce::ImageCache::getFromMemory(StepSix::step6_png, StepSix::step6_pngSize);

    // Waiting for a later class lets the thread go on with it.
    preloader.handOver("StepSix");
    EXPECT_TRUE(preloader.isFinished());
    EXPECT_EQ(cached(StepSix::step6_png).getPixelData(), decodedHere.getPixelData());
    EXPECT_TRUE(cached(StepSix::eqcalcButton_png).isValid());

    owned.reset();
    EXPECT_TRUE(threadEnd.waited()) << "the thread still runs, or holds what it shared";
}

TEST(PicturePreloader, MessageThreadGoesOnWhileItsThreadIsStoppedMidPicture)
{
    juce::ImageCache::releaseUnusedImages();
    ASSERT_FALSE(cached(QuarvelSplashScreen::splash_png).isValid()) << "another test left the picture in the cache";

    // The thread is held as it starts on its first picture, as if preempted there for good. It
    // shares the flags, so they outlive a test that stops early.
    struct Hold
    {
        std::atomic<bool> reached { false };
        std::atomic<bool> released { false };
    };
    const auto hold = std::make_shared<Hold>();
    ThreadEnd threadEnd;
    auto preloader = std::make_unique<PicturePreloader>(juce::StringArray { "QuarvelSplashScreen" },
                                                        juce::StringArray { "StepFour" }, threadEnd.hook([hold](const char*) {
        hold->reached = true;
        while (! hold->released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    ASSERT_TRUE(quarveltest::pumpUntil([&] { return hold->reached.load(); }, 60000)) << "the thread never started";

    // Whatever the message thread waited for would keep it here until the watchdog lets the
    // thread go after 30 s (decoding here takes well under a second, even under a sanitizer).
    std::atomic<bool> messageThreadDone { false };
    std::atomic<bool> watchdogReleased { false };
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (! messageThreadDone && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (! messageThreadDone)
        {
            watchdogReleased = true;
            hold->released = true;
        }
    });

    preloader->handOver("QuarvelSplashScreen");
    preloader->continueWithTheRest();
    const bool finishedEarly = preloader->isFinished();
    preloader->handOver("StepFour");
    const bool finished = preloader->isFinished();
    messageThreadDone = true;
    watchdog.join();

    EXPECT_FALSE(watchdogReleased) << "the message thread waited for the preloader's thread";
    EXPECT_FALSE(finishedEarly);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(cached(QuarvelSplashScreen::splash_png).isValid());
    EXPECT_TRUE(cached(StepFour::step_4_png).isValid());

    // Let go, the thread ends on its own once the preloader is gone and drops what it shared
    // (the hook with it), rather than running on while the process exits.
    hold->released = true;
    preloader.reset();
    EXPECT_TRUE(threadEnd.waited()) << "the thread still runs, or holds what it shared";
}
