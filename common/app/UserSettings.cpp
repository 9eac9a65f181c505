/*
 * Keeps the audio route and the microphone calibration in a properties file. Opening checks the
 * file's shape before JUCE parses it, then checks the route's values; what fails is deleted or
 * removed, noted in the damaged flag, and the result saved at once. A route is stored as six keys,
 * and a default route as the absence of all six. Reading goes through the same value checks again,
 * so callers get either a complete usable route or the default one. Reconciling works on a copy of
 * that route, compares it with the devices present and words a notice, leaving the stored values
 * alone.
 */
#include "app/UserSettings.h"
#include "look/Wording.h"

#include <cctype>
#include <cstring>
#include <string>

const char* const UserSettings::kHostApiKey = "audio.hostApi";
const char* const UserSettings::kOutputDeviceKey = "audio.outputDevice";
const char* const UserSettings::kLeftChannelKey = "audio.outputLeftChannel";
const char* const UserSettings::kRightChannelKey = "audio.outputRightChannel";
const char* const UserSettings::kInputDeviceKey = "audio.inputDevice";
const char* const UserSettings::kInputChannelKey = "audio.inputChannel";
const char* const UserSettings::kMicCalibrationNameKey = "audio.micCalibrationName";
const char* const UserSettings::kMicCalibrationKey = "audio.micCalibration";

namespace
{
const char* const kApplicationName = "VESSIK Quarvel";
const char* const kRootTag = "PROPERTIES";
// Far larger than anything the program writes: a bigger file is not ours.
constexpr juce::int64 kMaxFileBytes = 1 << 20;
constexpr int kMaxChannel = 256;
constexpr int kMaxNameLength = 1024;

juce::String inQuotes (const std::string& name)
{
    return Wording::quoted (Wording::fromUtf8 (name));
}

// The shape the properties class writes: an XML declaration, then the root element holding
// VALUE elements, each with a name and a value. Only a file of that shape reaches JUCE's XML
// reader, which loops for ever or reads out of bounds on some damaged documents.
class SettingsShape
{
public:
    explicit SettingsShape (const std::string& textToCheck) : text (textToCheck) {}

    // Walks the text once from front to back and gives up at the first departure from the shape.
    // The position is never reset, so an object can answer only once.
    bool matches()
    {
        if (! Wording::isWellFormedUtf8 (text.data(), text.size()))
            return false;
        space();
        if (literal ("<?xml"))
        {
            const auto end = text.find ("?>", at);
            // The declaration's own ">" sits at end + 1, so a good one passes. A bracket found
            // earlier means that the "?>" belongs to something further on.
            if (end == std::string::npos || text.find_first_of ("<>", at) < end)
                return false;
            at = end + 2;
            space();
        }
        if (! literal ("<") || ! literal (kRootTag))
            return false;
        space();
        // A root without any values is a valid, empty settings file.
        if (literal ("/>"))
            return atEnd();
        if (! literal (">"))
            return false;
        // Each turn either consumes a whole VALUE element or returns, so the loop ends with the
        // text at the latest.
        for (;;)
        {
            space();
            if (literal ("</"))
            {
                if (! literal (kRootTag))
                    return false;
                space();
                return literal (">") && atEnd();
            }
            if (! literal ("<VALUE") || ! attribute ("name") || ! attribute ("val"))
                return false;
            space();
            if (! literal ("/>"))
                return false;
        }
    }

private:
    // A reference, not a copy: the string must outlive this object.
    const std::string& text;
    size_t at = 0;

    void space()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    }

    // Moves on only after a full match, so alternatives can be tried one after another from the
    // same place. The position never passes the end of the text, where comparing with a word
    // simply fails; beyond it, compare would throw.
    bool literal (const char* word)
    {
        const size_t n = std::strlen (word);
        if (text.compare (at, n, word) != 0)
            return false;
        at += n;
        return true;
    }

    bool atEnd()
    {
        space();
        return at == text.size();
    }

    // name="...": no markup inside, and every '&' one of XML's references.
    bool attribute (const char* name)
    {
        const size_t before = at;
        space();
        // At least one blank must come before the name: "<VALUEname" is refused.
        if (at == before || ! literal (name))
            return false;
        space();
        if (! literal ("="))
            return false;
        space();
        if (! literal ("\""))
            return false;
        while (at < text.size() && text[at] != '"')
        {
            const auto c = static_cast<unsigned char> (text[at]);
            // Control characters other than tab and line breaks are refused, since XML does not
            // allow them.
            if (c == '<' || (c < 0x20 && c != '\t' && c != '\r' && c != '\n'))
                return false;
            if (c != '&')
                ++at;
            else if (! reference())
                return false;
        }
        // Fails when the text ran out before the closing quote.
        return literal ("\"");
    }

    // Accepts the five named references, or a number such as "&#65;" or "&#x41;". At least one
    // digit is needed and at most eight are read, so "&#;" fails, and so does a ninth digit where
    // the semicolon should be. The number's value is not checked.
    bool reference()
    {
        for (const char* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (literal (named))
                return true;
        if (! literal ("&#"))
            return false;
        const bool hex = literal ("x");
        int digits = 0;
        while (at < text.size() && digits < 8
               && (hex ? std::isxdigit (static_cast<unsigned char> (text[at])) : std::isdigit (static_cast<unsigned char> (text[at]))))
        {
            ++at;
            ++digits;
        }
        return digits > 0 && literal (";");
    }
};

// A readable file of ours: not absurdly large, of the properties class's shape, and XML with
// the properties' root.
bool isReadable (const juce::File& file)
{
    // A file that does not exist yet counts as readable, so a first start is not reported as
    // damage.
    if (! file.existsAsFile())
        return true;
    // Checked before loading, so that an oversized file is never read into memory.
    if (file.getSize() > kMaxFileBytes)
        return false;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return SettingsShape (text).matches() && juce::parseXMLIfTagMatches (file, kRootTag) != nullptr;
}

// A missing key is fine and gives the fallback; a key that is there must hold a whole number from
// 1 to 256. "256" passes, while "0", "257", "-1" and an empty value fail. On failure the channel
// may already have been overwritten, so the caller must discard it.
bool readChannel (const juce::PropertiesFile& file, const char* key, int fallback, int& channel)
{
    if (! file.containsKey (key))
    {
        channel = fallback;
        return true;
    }
    const auto text = file.getValue (key).trim();
    // Three digits at most also keeps the conversion below from overflowing.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;
    channel = text.getIntValue();
    return channel >= 1 && channel <= kMaxChannel;
}

// A missing key reads as an empty name and succeeds; only a name longer than 1024 characters
// fails.
bool readName (const juce::PropertiesFile& file, const char* key, std::string& name)
{
    const auto text = file.getValue (key);
    if (text.length() > kMaxNameLength)
        return false;
    name = text.toStdString();
    return true;
}
} // namespace

juce::PropertiesFile::Options UserSettings::defaultOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = kApplicationName;
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // With 0, each changed value is written to the file at once, not after a delay.
    options.millisecondsBeforeSaving = 0;
   #if JUCE_LINUX || JUCE_BSD
    // The user's configuration folder ($XDG_CONFIG_HOME when set, else ~/.config), not JUCE's
    // "~/.<name>"; a test rig gives every run a folder of its own that way.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset or relative XDG_CONFIG_HOME is not an absolute path, so the user's standard folder
    // is used instead.
    const auto base = juce::File::isAbsolutePath (xdg)
                          ? juce::File (xdg)
                          : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    options.folderName = base.getChildFile (kApplicationName).getFullPathName();
   #else
    options.folderName = kApplicationName;
   #endif
    return options;
}

UserSettings::UserSettings (const juce::PropertiesFile::Options& options)
{
    open (options.getDefaultFile(), options);
}

UserSettings::UserSettings (const juce::File& file)
{
    open (file, defaultOptions());
}

UserSettings::~UserSettings()
{
    if (properties != nullptr)
        properties->saveIfNeeded();
}

void UserSettings::open (const juce::File& file, const juce::PropertiesFile::Options& options)
{
    // A file that is not ours to read (garbage, cut short, another format) is replaced: the
    // properties class would keep it, or read a binary one's counts without bound.
    if (! isReadable (file))
    {
        // This has to happen before the properties object is made, because its constructor already
        // loads the file.
        damaged = true;
        file.deleteFile();
    }
    properties = std::make_unique<juce::PropertiesFile> (file, options);
    if (! properties->isValidFile())
    {
        damaged = true;
        properties->clear();
    }

    if (! routeIsUsable())
    {
        // Only the six route keys go; a stored microphone calibration survives a bad route.
        damaged = true;
        for (const char* key : { kHostApiKey, kOutputDeviceKey, kLeftChannelKey, kRightChannelKey, kInputDeviceKey,
                                 kInputChannelKey })
            properties->removeValue (key);
    }
    if (damaged)
        properties->save();
}

// Reads everything into a scratch route and reports whether all of it holds. The two outputs must
// differ, counting defaults: a file with only a left channel of 2 fails, because the missing right
// channel is 2 as well.
bool UserSettings::routeIsUsable() const
{
    SAudioRoute route;
    return readName (*properties, kHostApiKey, route.hostApi)
           && readName (*properties, kOutputDeviceKey, route.outputDevice)
           && readName (*properties, kInputDeviceKey, route.inputDevice)
           && readChannel (*properties, kLeftChannelKey, 1, route.leftOutput)
           && readChannel (*properties, kRightChannelKey, 2, route.rightOutput)
           && readChannel (*properties, kInputChannelKey, 1, route.inputChannel)
           && route.leftOutput != route.rightOutput;
}

SAudioRoute UserSettings::getAudioRoute() const
{
    SAudioRoute route;
    if (! routeIsUsable())
        return route;
    // The results can be ignored here: the same reads have just succeeded in routeIsUsable.
    readName (*properties, kHostApiKey, route.hostApi);
    readName (*properties, kOutputDeviceKey, route.outputDevice);
    readName (*properties, kInputDeviceKey, route.inputDevice);
    readChannel (*properties, kLeftChannelKey, 1, route.leftOutput);
    readChannel (*properties, kRightChannelKey, 2, route.rightOutput);
    readChannel (*properties, kInputChannelKey, 1, route.inputChannel);
    return route;
}

void UserSettings::setAudioRoute (const SAudioRoute& route)
{
    // Removing the keys, rather than writing default values, also clears whatever an earlier route
    // left behind.
    if (route.IsDefault())
    {
        for (const char* key : { kHostApiKey, kOutputDeviceKey, kLeftChannelKey, kRightChannelKey, kInputDeviceKey,
                                 kInputChannelKey })
            properties->removeValue (key);
        return;
    }
    properties->setValue (kHostApiKey, Wording::fromUtf8 (route.hostApi));
    properties->setValue (kOutputDeviceKey, Wording::fromUtf8 (route.outputDevice));
    properties->setValue (kLeftChannelKey, route.leftOutput);
    properties->setValue (kRightChannelKey, route.rightOutput);
    properties->setValue (kInputDeviceKey, Wording::fromUtf8 (route.inputDevice));
    properties->setValue (kInputChannelKey, route.inputChannel);
}

// The calibration is kept as text and parsed anew on each call. Missing text, or text the parser
// refuses, gives an empty calibration.
MicCalibration UserSettings::getMicCalibration() const
{
    const auto text = properties->getValue (kMicCalibrationKey);
    if (text.isEmpty())
        return {};
    auto result = MicCalibration::parse (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    if (! result.ok())
        return {};
    // The name is stored apart from the text and has to be put back after parsing; it is cut to
    // 1024 characters.
    result.calibration.name = properties->getValue (kMicCalibrationNameKey, "calibration").substring (0, kMaxNameLength);
    return result.calibration;
}

void UserSettings::setMicCalibration (const MicCalibration& calibration)
{
    // An empty calibration removes both keys, so no name stays behind without its text.
    if (calibration.isEmpty())
    {
        properties->removeValue (kMicCalibrationNameKey);
        properties->removeValue (kMicCalibrationKey);
        return;
    }
    properties->setValue (kMicCalibrationNameKey, calibration.name);
    properties->setValue (kMicCalibrationKey, calibration.toText());
}

// Settles the sound system first, since devices are looked up within it, then renumbered names,
// then the output and the input with their channels. The notice comes last, once it is known what
// had to be replaced.
UserSettings::Reconciled UserSettings::reconcile (const CAudioDeviceList& devices) const
{
    Reconciled result;
    SAudioRoute& route = result.route;
    route = getAudioRoute();
    if (route.IsDefault())
        return result;

    const auto* host = devices.FindHostApi (route.hostApi);
    if (host == nullptr && route.hostApi.empty())
        return result; // no default sound system to compare with: the runs will tell
    // With the named sound system gone, its device names and channels have nothing to refer to, so
    // the whole route goes back to the default.
    if (host == nullptr)
    {
        result.notice = "The saved sound system " + inQuotes (route.hostApi)
                        + " is not available; using the system default devices.";
        route = {};
        return result;
    }

    // ALSA numbers its cards in the order they appear: the same interface may come back as
    // "(hw:1,0)" instead of "(hw:2,0)". An exact name always wins.
    auto findAgain = [&result] (const std::vector<CAudioDeviceList::Device>& list, std::string& name)
    {
        // An empty name stands for the default device, so there is nothing to find again.
        if (name.empty() || CAudioDeviceList::FindDevice (list, name, {}) != nullptr)
            return;
        if (const auto* device = CAudioDeviceList::FindRenumbered (list, name))
        {
            // An interface used for both output and input can yield the same sentence twice; it is
            // kept once.
            result.renamed.addIfNotAlreadyThere ("The saved audio device " + inQuotes (name) + " is now called "
                                                 + inQuotes (device->name) + "; using it.");
            name = device->name;
        }
    };
    findAgain (host->outputs, route.outputDevice);
    findAgain (host->inputs, route.inputDevice);

    juce::StringArray missing;
    bool channelsChanged = false;

    const auto* output = CAudioDeviceList::FindDevice (host->outputs, route.outputDevice, host->defaultOutput);
    if (output == nullptr && ! route.outputDevice.empty())
    {
        missing.add (inQuotes (route.outputDevice));
        route.outputDevice.clear();
        output = CAudioDeviceList::FindDevice (host->outputs, {}, host->defaultOutput);
    }
    // The higher of the two channels decides: 3 and 4 on a device with two channels become 1 and
    // 2. They are also reset when the saved device is missing, because the numbers were chosen for
    // that device.
    if ((output != nullptr && std::max (route.leftOutput, route.rightOutput) > output->channels)
        || (route.outputDevice.empty() && missing.size() > 0))
    {
        // Noted only when the device itself is still there; otherwise the notice about the missing
        // device covers it.
        channelsChanged = channelsChanged || missing.isEmpty();
        route.leftOutput = 1;
        route.rightOutput = 2;
    }

    const auto* input = CAudioDeviceList::FindDevice (host->inputs, route.inputDevice, host->defaultInput);
    // Remembered now, because the name it depends on is cleared before the channel check needs the
    // answer.
    const bool inputMissing = input == nullptr && ! route.inputDevice.empty();
    if (inputMissing)
    {
        // One interface missing as both output and input is listed once, which gives the notice
        // for a single device.
        missing.addIfNotAlreadyThere (inQuotes (route.inputDevice));
        route.inputDevice.clear();
        input = CAudioDeviceList::FindDevice (host->inputs, {}, host->defaultInput);
    }
    if (inputMissing || (input != nullptr && route.inputChannel > input->channels))
    {
        channelsChanged = channelsChanged || ! inputMissing;
        route.inputChannel = 1;
    }

    // At most two names can be in the list, one for each direction. A missing device takes
    // precedence: if the output is gone and the input's channel was reset too, only the device is
    // mentioned.
    if (missing.size() == 1)
        result.notice = "The saved audio device " + missing[0] + " is not available; using the system default.";
    else if (missing.size() == 2)
        result.notice = "The saved audio devices " + missing[0] + " and " + missing[1]
                        + " are not available; using the system defaults.";
    else if (channelsChanged)
        result.notice = "The saved channels are not available on these devices; using the default channels.";
    return result;
}
