/*
 * Collects PortAudio's devices per host API, turns the lists into tab-separated lines and back,
 * and looks devices up by name. Enumerate starts and stops the library around FromLibrary, which
 * passes names through CleanName so that ToLines can join them with tabs. FromLines splits such
 * lines again and checks the fields before it accepts the whole. The lookups return pointers into
 * the caller's lists, so these must outlive the result and stay unchanged while it is used.
 */
#include "AudioDeviceList.h"

#include <portaudio.h>

#include <cstdlib>

namespace
{
const char kSeparator = '\t';

// Empty fields are kept, so n tabs give n + 1 fields and an empty line gives one; FromLines relies
// on that count.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;)
    {
        const auto end = line.find(kSeparator, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

// Accepts 1 to 9999 in plain digits; the limit of four keeps atoi within int, and signs or spaces
// are refused. A zero fails only after count was written.
bool ReadCount(const std::string& text, int& count)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    count = std::atoi(text.c_str());
    return count >= 1;
}

bool ReadFlag(const std::string& text, bool& flag)
{
    if (text != "0" && text != "1")
        return false;
    flag = text == "1";
    return true;
}
} // namespace

std::string CAudioDeviceList::CleanName(const char* name)
{
    std::string clean = name != nullptr ? name : "";
    for (auto& c : clean)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return clean;
}

int CAudioDeviceList::Enumerate(CAudioDeviceList& list)
{
    list = CAudioDeviceList();
    if (Pa_Initialize() != paNoError)
        return 1;
    // Must come before Pa_Terminate, which invalidates PortAudio's info structures; the list holds
    // its own copies of the names.
    list = FromLibrary();
    Pa_Terminate();
    return 0;
}

CAudioDeviceList CAudioDeviceList::FromLibrary()
{
    CAudioDeviceList list;
    const PaHostApiIndex defaultHost = Pa_GetDefaultHostApi();
    const PaHostApiIndex hosts = Pa_GetHostApiCount();
    // An error makes the count negative, so the loop is skipped and the list stays empty.
    for (PaHostApiIndex h = 0; h < hosts; ++h)
    {
        const PaHostApiInfo* hostInfo = Pa_GetHostApiInfo(h);
        if (hostInfo == nullptr)
            continue;
        HostApi host;
        host.name = CleanName(hostInfo->name);
        host.isDefault = h == defaultHost;
        for (int i = 0; i < hostInfo->deviceCount; ++i)
        {
            // i counts within this host API, while Pa_GetDeviceInfo and the default device fields
            // use global indices; a negative result is an error code.
            const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(h, i);
            const PaDeviceInfo* info = index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
            if (info == nullptr)
                continue;
            const std::string name = CleanName(info->name);
            // A device with both directions can go into both lists. The default is noted only
            // inside the test, so a mono default output leaves defaultOutput empty.
            if (info->maxOutputChannels >= 2)
            {
                host.outputs.push_back({ name, info->maxOutputChannels });
                if (index == hostInfo->defaultOutputDevice)
                    host.defaultOutput = name;
            }
            if (info->maxInputChannels >= 1)
            {
                host.inputs.push_back({ name, info->maxInputChannels });
                if (index == hostInfo->defaultInputDevice)
                    host.defaultInput = name;
            }
        }
        // A sound system with nothing to offer is no choice; the default one stays, as the
        // place where "System default" is looked up.
        if (host.isDefault || !host.outputs.empty() || !host.inputs.empty())
            list.hostApis.push_back(host);
    }
    return list;
}

std::vector<std::string> CAudioDeviceList::ToLines() const
{
    std::vector<std::string> lines;
    for (const auto& host : hostApis)
    {
        lines.push_back("host\t" + host.name + "\t" + (host.isDefault ? "1" : "0"));
        // The default is matched by name, so two outputs sharing its name both get a 1.
        for (const auto& d : host.outputs)
            lines.push_back("out\t" + d.name + "\t" + std::to_string(d.channels) + "\t"
                            + (d.name == host.defaultOutput ? "1" : "0"));
        for (const auto& d : host.inputs)
            lines.push_back("in\t" + d.name + "\t" + std::to_string(d.channels) + "\t"
                            + (d.name == host.defaultInput ? "1" : "0"));
    }
    return lines;
}

// Fills a local object first, so a refused line leaves the caller's list as it was.
bool CAudioDeviceList::FromLines(const std::vector<std::string>& lines, CAudioDeviceList& list)
{
    CAudioDeviceList read;
    for (const auto& line : lines)
    {
        const auto fields = Fields(line);
        if (fields.size() == 3 && fields[0] == "host" && !fields[1].empty())
        {
            HostApi host;
            host.name = fields[1];
            if (!ReadFlag(fields[2], host.isDefault))
                return false;
            read.hostApis.push_back(host);
            continue;
        }
        if (fields.size() != 4 || (fields[0] != "out" && fields[0] != "in") || fields[1].empty()
            || read.hostApis.empty())
            return false;
        Device device;
        device.name = fields[1];
        bool isDefault = false;
        if (!ReadCount(fields[2], device.channels) || !ReadFlag(fields[3], isDefault))
            return false;
        // Device lines do not name their host API: they belong to the last host line before them,
        // so the order of lines matters.
        HostApi& host = read.hostApis.back();
        const bool output = fields[0] == "out";
        if (output && device.channels < 2)
            return false;
        (output ? host.outputs : host.inputs).push_back(device);
        if (isDefault)
            (output ? host.defaultOutput : host.defaultInput) = device.name;
    }
    list = read;
    return true;
}

const CAudioDeviceList::HostApi* CAudioDeviceList::FindHostApi(const std::string& name) const
{
    for (const auto& host : hostApis)
        if (name.empty() ? host.isDefault : host.name == name)
            return &host;
    return nullptr;
}

const CAudioDeviceList::Device* CAudioDeviceList::FindDevice(const std::vector<Device>& devices,
                                                             const std::string& name,
                                                             const std::string& defaultName)
{
    // An empty name with an empty default finds nothing; among equal names the first wins.
    const std::string& wanted = name.empty() ? defaultName : name;
    if (wanted.empty())
        return nullptr;
    for (const auto& d : devices)
        if (d.name == wanted)
            return &d;
    return nullptr;
}

std::string CAudioDeviceList::WithoutCardNumber(const std::string& name)
{
    // PortAudio's ALSA names end in " (hw:<card>,<device>)".
    const std::string marker = " (hw:";
    const auto at = name.rfind(marker);
    if (at == std::string::npos || name.back() != ')')
        return name;
    // The name ends in ')' and the marker does not, so the length cannot wrap below zero. "USB
    // (hw:2,0)" has 12 characters with the marker at 3: 12 - 1 - 3 - 5 = 3 characters, "2,0", and
    // the result is "USB".
    const std::string numbers = name.substr(at + marker.size(), name.size() - 1 - at - marker.size());
    const auto comma = numbers.find(',');
    const auto isNumber = [](const std::string& s) {
        return !s.empty() && s.size() <= 4 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (comma == std::string::npos || !isNumber(numbers.substr(0, comma)) || !isNumber(numbers.substr(comma + 1)))
        return name;
    return name.substr(0, at);
}

const CAudioDeviceList::Device* CAudioDeviceList::FindRenumbered(const std::vector<Device>& devices,
                                                                 const std::string& name)
{
    const std::string bare = WithoutCardNumber(name);
    if (bare == name)
        return nullptr;
    const Device* found = nullptr;
    for (const auto& d : devices)
    {
        // Entries without numbers of their own are skipped: for "USB (hw:2,0)", "USB (hw:1,0)"
        // matches but plain "USB" does not.
        if (WithoutCardNumber(d.name) != bare || d.name == bare)
            continue;
        if (found != nullptr)
            return nullptr;
        found = &d;
    }
    return found;
}
