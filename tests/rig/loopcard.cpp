// loopcard: a JACK client that stands in for a sound card with two speakers and one microphone
// in a room, so the program and its tests can run on machines without audio hardware.
//
//   capture_1 = cut_left(room_left(playback_1)) + cut_right(room_right(playback_2))
//   capture_2 = mic2(capture_1)
//
// capture_2 is a second microphone channel on the same card: the same signal through a peaking
// filter of its own (by default +12 dB at 160 Hz, Q 2), so that a test can tell which of the two
// input channels a program really records.
// Each room is an optional mono LADSPA plugin (by default a single-band parametric bell). Each
// speaker may also have a cut filter in series: the peaking filter of a speaker's rear-panel
// control, the cookbook's analog prototype (H(s) = (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1),
// A = 10^(gain/40)) turned digital by the bilinear transform, warped to be exact at its centre.
// The rooms, the cuts and the microphone can be changed while running through a small key=value
// control file that a non-realtime thread polls; the audio thread picks new settings up without
// locks.
//
// Control file (written atomically by the caller, e.g. scripts/rig.sh):
//   seq=<n>                  a new number for every change; the change is acknowledged with it
//   left=<gainDb>,<freqHz>,<bandwidthOct>     gain 0 = no room (the signal passes bit for bit)
//   right=<gainDb>,<freqHz>,<bandwidthOct>
//   leftcut=<gainDb>,<freqHz>,<q>            gain 0 = no cut (the signal passes bit for bit)
//   rightcut=<gainDb>,<freqHz>,<q>
//   mic=on|off               off: the microphone delivers silence (on both channels)
//   micgain=<gainDb>         the microphone's gain, -60..20 dB (0 = the sum passes bit for bit)
//   mic2=<gainDb>,<freqHz>,<q>              the second channel's filter (gain 0: capture_2 = capture_1)
// Acknowledgement file (<control>.ack unless --ack is given): "<n> ok" once the audio thread runs
// with the new settings, or "<n> error: <reason>" if they were rejected.

#include <jack/jack.h>
#include <ladspa.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Room {
    float gainDb = 0.0f;
    float freqHz = 1000.0f;
    float bandwidthOct = 1.0f;
    bool active() const { return gainDb != 0.0f; }
};

// The rear-panel cut of one speaker; `q` is the filter's Q, not a knob position.
struct Cut {
    float gainDb = 0.0f;
    float freqHz = 1000.0f;
    float q = 1.0f;
    bool active() const { return gainDb != 0.0f; }
    bool operator==(const Cut& o) const { return gainDb == o.gainDb && freqHz == o.freqHz && q == o.q; }
};

// The second microphone channel's filter; rig.sh and its reset use the same default.
constexpr Cut kMic2Default{12.0f, 160.0f, 2.0f};

struct Settings {
    std::array<Room, 2> rooms;
    std::array<Cut, 2> cuts;
    bool micOn = true;
    float micGainDb = 0.0f;
    Cut mic2 = kMic2Default;
};

// A peaking biquad in double precision (low centre frequencies need it), direct form I.
class CutFilter {
public:
    // Realtime-safe. The state is kept, so a changed filter continues without a jump in history.
    void set(const Cut& cut, double sampleRate) {
        const double a = std::pow(10.0, cut.gainDb / 40.0);
        const double w0 = 2.0 * M_PI * cut.freqHz / sampleRate;
        const double alpha = std::sin(w0) / (2.0 * cut.q);
        const double a0 = 1.0 + alpha / a;
        b0 = (1.0 + alpha * a) / a0;
        b1 = -2.0 * std::cos(w0) / a0;
        b2 = (1.0 - alpha * a) / a0;
        a1 = -2.0 * std::cos(w0) / a0;
        a2 = (1.0 - alpha / a) / a0;
    }

    void run(const float* in, float* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const double x = in[i];
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = std::fabs(y) < 1e-30 ? 0.0 : y;   // no denormals in a decaying tail
            out[i] = float(y);
        }
    }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// One instance of the room plugin, with its control values owned by the audio thread.
class RoomPlugin {
public:
    bool load(const LADSPA_Descriptor* d, unsigned long sampleRate, std::string& error) {
        desc = d;
        controls.assign(d->PortCount, 0.0f);
        for (unsigned long p = 0; p < d->PortCount; ++p) {
            const auto kind = d->PortDescriptors[p];
            const std::string name = lower(d->PortNames[p]);
            if (LADSPA_IS_PORT_AUDIO(kind)) {
                if (LADSPA_IS_PORT_INPUT(kind) && audioIn < 0) audioIn = long(p);
                else if (LADSPA_IS_PORT_OUTPUT(kind) && audioOut < 0) audioOut = long(p);
                continue;
            }
            controls[p] = defaultValue(d, p, float(sampleRate));
            if (!LADSPA_IS_PORT_INPUT(kind)) continue;
            if (name.rfind("gain", 0) == 0) gainPort = long(p);
            else if (name.rfind("freq", 0) == 0) freqPort = long(p);
            else if (name.rfind("bandwidth", 0) == 0) bandwidthPort = long(p);
        }
        if (audioIn < 0 || audioOut < 0 || gainPort < 0 || freqPort < 0 || bandwidthPort < 0) {
            error = std::string("plugin '") + d->Label +
                    "' lacks a mono audio path or gain/frequency/bandwidth controls";
            return false;
        }
        handle = d->instantiate(d, sampleRate);
        if (!handle) {
            error = "plugin instantiation failed";
            return false;
        }
        // Control ports stay connected to our own floats; audio ports are connected per block.
        for (unsigned long p = 0; p < d->PortCount; ++p)
            if (LADSPA_IS_PORT_CONTROL(d->PortDescriptors[p])) d->connect_port(handle, p, &controls[p]);
        if (d->activate) d->activate(handle);
        return true;
    }

    ~RoomPlugin() {
        if (!handle) return;
        if (desc->deactivate) desc->deactivate(handle);
        desc->cleanup(handle);
    }

    bool loaded() const { return handle != nullptr; }

    // Realtime-safe: connect_port and run must be per the LADSPA rules.
    void run(const Room& room, float* in, float* out, unsigned long n) {
        controls[size_t(gainPort)] = room.gainDb;
        controls[size_t(freqPort)] = room.freqHz;
        controls[size_t(bandwidthPort)] = room.bandwidthOct;
        desc->connect_port(handle, unsigned(audioIn), in);
        desc->connect_port(handle, unsigned(audioOut), out);
        desc->run(handle, n);
    }

private:
    static std::string lower(const char* s) {
        std::string r(s ? s : "");
        for (auto& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
        return r;
    }

    static float defaultValue(const LADSPA_Descriptor* d, unsigned long p, float sr) {
        const auto& h = d->PortRangeHints[p];
        const auto hd = h.HintDescriptor;
        float lo = h.LowerBound, hi = h.UpperBound;
        if (LADSPA_IS_HINT_SAMPLE_RATE(hd)) { lo *= sr; hi *= sr; }
        if (LADSPA_IS_HINT_DEFAULT_0(hd)) return 0.0f;
        if (LADSPA_IS_HINT_DEFAULT_1(hd)) return 1.0f;
        if (LADSPA_IS_HINT_DEFAULT_100(hd)) return 100.0f;
        if (LADSPA_IS_HINT_DEFAULT_440(hd)) return 440.0f;
        if (LADSPA_IS_HINT_DEFAULT_MINIMUM(hd)) return lo;
        if (LADSPA_IS_HINT_DEFAULT_MAXIMUM(hd)) return hi;
        const bool log = LADSPA_IS_HINT_LOGARITHMIC(hd) && lo > 0.0f && hi > 0.0f;
        auto mix = [&](float w) {
            return log ? std::exp(std::log(lo) * (1 - w) + std::log(hi) * w) : lo * (1 - w) + hi * w;
        };
        if (LADSPA_IS_HINT_DEFAULT_LOW(hd)) return mix(0.25f);
        if (LADSPA_IS_HINT_DEFAULT_MIDDLE(hd)) return mix(0.5f);
        if (LADSPA_IS_HINT_DEFAULT_HIGH(hd)) return mix(0.75f);
        return 0.0f;
    }

    const LADSPA_Descriptor* desc = nullptr;
    LADSPA_Handle handle = nullptr;
    std::vector<LADSPA_Data> controls;
    long audioIn = -1, audioOut = -1, gainPort = -1, freqPort = -1, bandwidthPort = -1;
};

constexpr size_t kChunk = 4096;   // scratch size; longer JACK periods are processed in pieces

struct Card {
    jack_client_t* client = nullptr;
    jack_port_t* playback[2] = {nullptr, nullptr};
    jack_port_t* capture = nullptr;
    jack_port_t* capture2 = nullptr;
    RoomPlugin rooms[2];
    CutFilter cuts[2];
    CutFilter mic2;
    double sampleRate = 44100.0;
    std::vector<float> scratch[2] = {std::vector<float>(kChunk), std::vector<float>(kChunk)};
    std::vector<float> cutScratch[2] = {std::vector<float>(kChunk), std::vector<float>(kChunk)};

    // Hand-over from the control thread: it fills slot[seq & 1] and then publishes seq; it never
    // touches a slot again before the audio thread has acknowledged the previous seq.
    Settings slot[2];
    std::atomic<unsigned> published{0};
    std::atomic<unsigned> applied{0};
    Settings live;   // audio thread only (after activation)
};

std::atomic<bool> g_quit{false};
std::atomic<bool> g_serverGone{false};

int process(jack_nframes_t nframes, void* arg) {
    auto& card = *static_cast<Card*>(arg);
    const unsigned seq = card.published.load(std::memory_order_acquire);
    if (seq != card.applied.load(std::memory_order_relaxed)) {
        const Settings& next = card.slot[seq & 1u];
        for (size_t ch = 0; ch < 2; ++ch)
            if (!(next.cuts[ch] == card.live.cuts[ch])) card.cuts[ch].set(next.cuts[ch], card.sampleRate);
        if (!(next.mic2 == card.live.mic2)) card.mic2.set(next.mic2, card.sampleRate);
        card.live = next;
        card.applied.store(seq, std::memory_order_release);
    }

    auto* mic = static_cast<float*>(jack_port_get_buffer(card.capture, nframes));
    auto* mic2 = static_cast<float*>(jack_port_get_buffer(card.capture2, nframes));
    float* in[2] = {static_cast<float*>(jack_port_get_buffer(card.playback[0], nframes)),
                    static_cast<float*>(jack_port_get_buffer(card.playback[1], nframes))};

    for (jack_nframes_t off = 0; off < nframes; off += kChunk) {
        const size_t n = std::min<size_t>(kChunk, nframes - off);
        const float* src[2] = {in[0] + off, in[1] + off};
        for (int ch = 0; ch < 2; ++ch) {
            // The plugin runs even while bypassed so that its state follows the signal and a room
            // switched on later starts without a transient from stale filter history.
            if (card.rooms[ch].loaded()) {
                card.rooms[ch].run(card.live.rooms[size_t(ch)], in[ch] + off, card.scratch[ch].data(), n);
                if (card.live.rooms[size_t(ch)].active()) src[ch] = card.scratch[ch].data();
            }
            // Like the room, the cut runs while off so that it starts from the signal's history.
            card.cuts[ch].run(src[ch], card.cutScratch[ch].data(), n);
            if (card.live.cuts[size_t(ch)].active()) src[ch] = card.cutScratch[ch].data();
        }
        float* out = mic + off;
        if (!card.live.micOn) {
            std::fill(out, out + n, 0.0f);
        } else if (card.live.micGainDb == 0.0f) {
            for (size_t i = 0; i < n; ++i) out[i] = src[0][i] + src[1][i];
        } else {
            const float gain = std::pow(10.0f, card.live.micGainDb / 20.0f);
            for (size_t i = 0; i < n; ++i) out[i] = gain * (src[0][i] + src[1][i]);
        }
        // Like the cuts, the second channel's filter runs while off so that it keeps its history.
        card.mic2.run(out, mic2 + off, n);
        if (!card.live.mic2.active()) std::copy(out, out + n, mic2 + off);
    }
    return 0;
}

// Terminal ports must announce their own latency; one period is what a real card's driver reports.
void latency(jack_latency_callback_mode_t mode, void* arg) {
    auto& card = *static_cast<Card*>(arg);
    const jack_nframes_t period = jack_get_buffer_size(card.client);
    jack_latency_range_t range{period, period};
    if (mode == JackCaptureLatency) {
        jack_port_set_latency_range(card.capture, JackCaptureLatency, &range);
        jack_port_set_latency_range(card.capture2, JackCaptureLatency, &range);
    } else {
        for (auto* p : card.playback) jack_port_set_latency_range(p, JackPlaybackLatency, &range);
    }
}

void onShutdown(jack_status_t, const char* reason, void*) {
    // Only async-signal-safe work here: the main loop notices and exits.
    (void)reason;
    g_serverGone = true;
    g_quit = true;
}

void onSignal(int) { g_quit = true; }

bool parseCut(const std::string& text, Cut& cut) {
    float g = 0, f = 0, q = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), " %f , %f , %f %c", &g, &f, &q, &extra) != 3) return false;
    cut = Cut{g, f, q};
    return true;
}

std::string checkCut(const Cut& c, float sampleRate, const char* which) {
    if (!c.active()) return {};
    std::ostringstream err;
    if (!std::isfinite(c.gainDb) || c.gainDb < -40.0f || c.gainDb > 40.0f)
        err << which << " cut gain must be within -40..40 dB";
    else if (!(c.freqHz > 0.0f) || c.freqHz > 0.4f * sampleRate)
        err << which << " cut frequency must be within 0.." << 0.4f * sampleRate << " Hz";
    else if (!(c.q >= 0.1f) || c.q > 200.0f)
        err << which << " cut Q must be within 0.1..200";
    return err.str();
}

bool parseRoom(const std::string& text, Room& room) {
    float g = 0, f = 0, b = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), " %f , %f , %f %c", &g, &f, &b, &extra) != 3) return false;
    room = Room{g, f, b};
    return true;
}

std::string checkRoom(const Room& r, float sampleRate, const char* which) {
    if (!r.active()) return {};
    std::ostringstream err;
    if (!std::isfinite(r.gainDb) || r.gainDb < -70.0f || r.gainDb > 30.0f)
        err << which << " gain must be within -70..30 dB";
    else if (!(r.freqHz > 0.0f) || r.freqHz > 0.4f * sampleRate)
        err << which << " frequency must be within 0.." << 0.4f * sampleRate << " Hz";
    else if (!(r.bandwidthOct > 0.0f) || r.bandwidthOct > 4.0f)
        err << which << " bandwidth must be within 0..4 octaves";
    return err.str();
}

struct ControlFile {
    bool valid = false;
    unsigned long seq = 0;
    Settings settings;
    std::string error;
};

// Keys not present keep their values from `base`, so a file may change one thing only.
ControlFile readControl(const std::string& path, const Settings& base) {
    ControlFile cf;
    std::ifstream f(path);
    if (!f) return cf;
    cf.settings = base;
    bool haveSeq = false;
    std::string line;
    while (std::getline(f, line)) {
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "seq") {
            char* end = nullptr;
            cf.seq = std::strtoul(value.c_str(), &end, 10);
            haveSeq = end != value.c_str();
        } else if (key == "left" || key == "right") {
            if (!parseRoom(value, cf.settings.rooms[key == "left" ? 0 : 1]))
                cf.error = key + " must be <gainDb>,<freqHz>,<bandwidthOct>";
        } else if (key == "leftcut" || key == "rightcut") {
            if (!parseCut(value, cf.settings.cuts[key == "leftcut" ? 0 : 1]))
                cf.error = key + " must be <gainDb>,<freqHz>,<q>";
        } else if (key == "mic2") {
            if (!parseCut(value, cf.settings.mic2))
                cf.error = "mic2 must be <gainDb>,<freqHz>,<q>";
        } else if (key == "mic") {
            if (value == "on" || value == "off") cf.settings.micOn = value == "on";
            else cf.error = "mic must be on or off";
        } else if (key == "micgain") {
            float g = 0;
            char extra = 0;
            if (std::sscanf(value.c_str(), " %f %c", &g, &extra) == 1 && std::isfinite(g) && g >= -60.0f && g <= 20.0f)
                cf.settings.micGainDb = g;
            else
                cf.error = "micgain must be a gain within -60..20 dB";
        }
    }
    cf.valid = haveSeq;   // a file without seq is incomplete (or not ours): ignore it
    return cf;
}

void writeAck(const std::string& path, unsigned long seq, const std::string& error) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << seq << (error.empty() ? " ok" : " error: " + error) << '\n';
    }
    std::rename(tmp.c_str(), path.c_str());
}

void usage() {
    std::fprintf(stderr,
        "usage: loopcard [--name CLIENT] [--server NAME] [--control FILE] [--ack FILE]\n"
        "                [--left G,F,BW] [--right G,F,BW] [--silent-mic]\n"
        "                [--plugin FILE.so] [--label LABEL]\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string clientName = "loopcard", serverName, controlPath, ackPath;
    std::string pluginPath = "/usr/lib/ladspa/single_para_1203.so", pluginLabel = "singlePara";
    Settings initial;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) { usage(); std::exit(2); }
            return argv[++i];
        };
        if (a == "--name") clientName = next();
        else if (a == "--server") serverName = next();
        else if (a == "--control") controlPath = next();
        else if (a == "--ack") ackPath = next();
        else if (a == "--plugin") pluginPath = next();
        else if (a == "--label") pluginLabel = next();
        else if (a == "--silent-mic") initial.micOn = false;
        else if (a == "--left" || a == "--right") {
            if (!parseRoom(next(), initial.rooms[a == "--left" ? 0 : 1])) {
                std::fprintf(stderr, "loopcard: %s wants <gainDb>,<freqHz>,<bandwidthOct>\n", a.c_str());
                return 2;
            }
        } else { usage(); return 2; }
    }
    if (!controlPath.empty() && ackPath.empty()) ackPath = controlPath + ".ack";

    Card card;
    jack_status_t status{};
    const int options = JackNoStartServer | JackUseExactName | (serverName.empty() ? 0 : JackServerName);
    card.client = jack_client_open(clientName.c_str(), jack_options_t(options), &status,
                                   serverName.empty() ? nullptr : serverName.c_str());
    if (!card.client) {
        std::fprintf(stderr, "loopcard: cannot connect to the JACK server (status 0x%x)\n", unsigned(status));
        return 1;
    }
    const auto sampleRate = jack_get_sample_rate(card.client);

    // The room plugin is optional: without it the loop still works, only rooms are refused.
    std::string pluginError;
    if (void* lib = dlopen(pluginPath.c_str(), RTLD_NOW)) {
        auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(lib, "ladspa_descriptor"));
        const LADSPA_Descriptor* d = nullptr;
        for (unsigned long k = 0; fn && (d = fn(k)) != nullptr; ++k)
            if (pluginLabel == d->Label) break;
        if (!d) pluginError = "no plugin labelled '" + pluginLabel + "' in " + pluginPath;
        for (auto& room : card.rooms)
            if (d && pluginError.empty()) room.load(d, sampleRate, pluginError);
    } else {
        pluginError = std::string("cannot load ") + pluginPath + ": " + dlerror();
    }
    auto validate = [&](const Settings& s) -> std::string {
        for (int ch = 0; ch < 2; ++ch) {
            const char* which = ch == 0 ? "left" : "right";
            if (s.rooms[size_t(ch)].active() && !pluginError.empty())
                return std::string(which) + " room needs the plugin: " + pluginError;
            auto e = checkRoom(s.rooms[size_t(ch)], float(sampleRate), which);
            if (!e.empty()) return e;
            e = checkCut(s.cuts[size_t(ch)], float(sampleRate), which);
            if (!e.empty()) return e;
        }
        return checkCut(s.mic2, float(sampleRate), "mic2");
    };

    // Settings before activation go straight to the audio state: the first cycle already has them.
    unsigned long lastSeq = 0;
    bool haveSeq = false;
    if (!controlPath.empty()) {
        const ControlFile cf = readControl(controlPath, initial);
        if (cf.valid) {
            std::string err = cf.error.empty() ? validate(cf.settings) : cf.error;
            writeAck(ackPath, cf.seq, err);
            if (!err.empty()) {
                std::fprintf(stderr, "loopcard: %s: %s\n", controlPath.c_str(), err.c_str());
                return 2;
            }
            initial = cf.settings;
            lastSeq = cf.seq;
            haveSeq = true;
        }
    }
    if (auto err = validate(initial); !err.empty()) {
        std::fprintf(stderr, "loopcard: %s\n", err.c_str());
        return 2;
    }
    if (!pluginError.empty()) std::fprintf(stderr, "loopcard: rooms unavailable: %s\n", pluginError.c_str());
    card.live = initial;
    card.sampleRate = double(sampleRate);
    for (size_t ch = 0; ch < 2; ++ch) card.cuts[ch].set(initial.cuts[ch], card.sampleRate);
    card.mic2.set(initial.mic2, card.sampleRate);

    const unsigned long terminal = JackPortIsPhysical | JackPortIsTerminal;
    card.playback[0] = jack_port_register(card.client, "playback_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | terminal, 0);
    card.playback[1] = jack_port_register(card.client, "playback_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | terminal, 0);
    card.capture = jack_port_register(card.client, "capture_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | terminal, 0);
    card.capture2 = jack_port_register(card.client, "capture_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | terminal, 0);
    if (!card.playback[0] || !card.playback[1] || !card.capture || !card.capture2) {
        std::fprintf(stderr, "loopcard: cannot register ports\n");
        return 1;
    }
    jack_set_process_callback(card.client, process, &card);
    jack_set_latency_callback(card.client, latency, &card);
    jack_on_info_shutdown(card.client, onShutdown, nullptr);

    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    if (jack_activate(card.client) != 0) {
        std::fprintf(stderr, "loopcard: cannot activate the client\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Control loop: poll the file; hand changes to the audio thread and acknowledge once it runs
    // with them. Writes to a slot only after the previous hand-over was taken, so none is torn.
    Settings current = initial;
    while (!g_quit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (controlPath.empty()) continue;
        const ControlFile cf = readControl(controlPath, current);
        if (!cf.valid || (haveSeq && cf.seq == lastSeq)) continue;
        lastSeq = cf.seq;
        haveSeq = true;
        std::string err = cf.error.empty() ? validate(cf.settings) : cf.error;
        if (err.empty()) {
            const unsigned next = card.published.load(std::memory_order_relaxed) + 1;
            card.slot[next & 1u] = cf.settings;
            card.published.store(next, std::memory_order_release);
            while (!g_quit && card.applied.load(std::memory_order_acquire) != next)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (g_quit) break;
            current = cf.settings;
        }
        writeAck(ackPath, cf.seq, err);
    }

    jack_client_close(card.client);
    return g_serverGone ? 1 : 0;
}
