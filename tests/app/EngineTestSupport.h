// Test helpers for the audio engine: a logger that keeps the log lines and a listener that keeps
// the relayed messages, both in order.
#pragma once

#ifdef _WIN32
 #include <fcntl.h>
 #include <io.h>
 #include <windows.h>
 #include <tlhelp32.h>
#else
 #include <dirent.h>
 #include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "audio/AudioWorkerRequest.h"
#include "MessageLoop.h"
#include "audio/QuarvelAudioEngine.h"

namespace quarveltest
{
/** Collects every log line; worker threads write too, hence the lock. */
class CollectingLogger : public juce::Logger
{
public:
    CollectingLogger() { juce::Logger::setCurrentLogger(this); }
    ~CollectingLogger() override { juce::Logger::setCurrentLogger(nullptr); }

    juce::StringArray lines() const
    {
        const juce::ScopedLock lock(mutex);
        return collected;
    }

    bool contains(const juce::String& line) const { return lines().contains(line); }

protected:
    void logMessage(const juce::String& message) override
    {
        const juce::ScopedLock lock(mutex);
        collected.add(message);
    }

private:
    juce::CriticalSection mutex;
    juce::StringArray collected;
};

/** Records what the engine relays, on the message thread. */
class MessageRecorder : public juce::ActionListener
{
public:
    void actionListenerCallback(const juce::String& message) override
    {
        messages.add(message);
        if (message == QuarvelAudioEngine::sFinishAudio)
            ++finishes;
    }

    juce::StringArray messages;
    int finishes = 0;
};

/** The lines of `all` that start with `prefix`, in their order. */
inline juce::StringArray linesOf(const juce::StringArray& all, const juce::String& prefix)
{
    juce::StringArray out;
    for (const auto& l : all)
        if (l.startsWith(prefix))
            out.add(l);
    return out;
}

/** Whether `expected` occurs in `lines` in this order (other lines may come between). */
inline ::testing::AssertionResult inOrder(const juce::StringArray& lines,
                                          std::initializer_list<const char*> expected)
{
    int from = 0;
    for (const char* e : expected)
    {
        int found = -1;
        for (int i = from; i < lines.size(); ++i)
            if (lines[i] == e)
            {
                found = i;
                break;
            }
        if (found < 0)
            return ::testing::AssertionFailure()
                   << "\"" << e << "\" missing after line " << from << " in:\n"
                   << lines.joinIntoString("\n").toStdString();
        from = found + 1;
    }
    return ::testing::AssertionSuccess();
}

/** The lines strictly between the first `first` and the next `last` that are not engine lines. */
inline juce::StringArray threadLinesBetween(const juce::StringArray& lines, const juce::String& first,
                                            const juce::String& last)
{
    juce::StringArray out;
    const int start = lines.indexOf(first);
    if (start < 0)
        return out;
    for (int i = start + 1; i < lines.size() && lines[i] != last; ++i)
        if (! lines[i].startsWith("Engine: "))
            out.add(lines[i]);
    return out;
}

/** Sets or removes a variable of this process's environment, which its workers inherit. */
inline void setEnv(const char* name, const char* value)
{
   #ifdef _WIN32
    _putenv((std::string(name) + "=" + value).c_str());
   #else
    setenv(name, value, 1);
   #endif
}

inline void unsetEnv(const char* name)
{
   #ifdef _WIN32
    _putenv((std::string(name) + "=").c_str());
   #else
    unsetenv(name);
   #endif
}

/** A pipe of descriptors that read and write bytes unchanged. */
inline bool makePipe(int fds[2])
{
   #ifdef _WIN32
    return _pipe(fds, 1 << 16, _O_BINARY) == 0;
   #else
    return pipe(fds) == 0;
   #endif
}

/** Whether this Windows program runs under wine, not Windows. */
inline bool underWine()
{
   #ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
   #else
    return false;
   #endif
}

/** The audio worker processes this process has now (zombies count as gone). */
inline std::vector<int> audioWorkerChildren()
{
    std::vector<int> found;
   #ifdef _WIN32
    // Workers are copies of this program's own file.
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const wchar_t* selfName = std::wcsrchr(self, L'\\') != nullptr ? std::wcsrchr(self, L'\\') + 1 : self;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == ::GetCurrentProcessId() && _wcsicmp(entry.szExeFile, selfName) == 0)
            found.push_back(static_cast<int>(entry.th32ProcessID));
    ::CloseHandle(snapshot);
   #else
    if (DIR* d = opendir("/proc"))
    {
        while (dirent* e = readdir(d))
        {
            const int pid = std::atoi(e->d_name);
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string all;
            std::getline(stat, all);
            const auto close = all.rfind(')');
            if (close == std::string::npos || close + 2 >= all.size())
                continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(all.c_str() + close + 2, "%c %d", &state, &ppid) != 2 || ppid != getpid()
                || state == 'Z' || state == 'X')
                continue;
            std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
            const std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
            if (args.find(AudioWorkerRequest::kOption) != std::string::npos)
                found.push_back(pid);
        }
        closedir(d);
    }
   #endif
    return found;
}

/** Whether a process is gone; a zombie counts as gone (PID 1 may reap orphans late). */
inline bool processGone(int pid)
{
   #ifdef _WIN32
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
   #else
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (! std::getline(stat, all))
        return true;
    const auto close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() || all[close + 2] == 'Z' || all[close + 2] == 'X';
   #endif
}

inline std::string joined(const juce::StringArray& lines)
{
    return lines.joinIntoString(" | ").toStdString();
}
} // namespace quarveltest
