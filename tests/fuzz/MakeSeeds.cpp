// Writes the fuzz targets' seeds that the program's own code makes: a saved measurement and
// the tables it reads, a kept microphone calibration, a settings file and a damaged one, worker
// command lines and replies, the smallest embedded pictures and damaged copies of one.
// Usage: quarvel_fuzz_seeds <corpus folder> <resources folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "AudioDeviceList.h"
#include "MeasureAudio.h"
#include "app/MeasurementFile.h"
#include "audio/MicCalibration.h"
#include "app/UserSettings.h"
#include "audio/AudioWorkerReplyWriter.h"
#include "audio/AudioWorkerRequest.h"

namespace
{
// Set in main before any seeds are made, because both write functions build their paths from it.
juce::File corpus;

// Each target gets its own subfolder, made on demand, and a seed of the same name is replaced. A
// failed write is reported on stderr and the run goes on to the next seed.
void write(const juce::String& target, const juce::String& name, const void* data, size_t size)
{
    const auto folder = corpus.getChildFile(target);
    folder.createDirectory();
    if (! folder.getChildFile(name).replaceWithData(data, size))
        std::fprintf(stderr, "could not write %s/%s\n", target.toRawUTF8(), name.toRawUTF8());
}

// Passes the size along with the data, so seeds with NUL bytes inside are written in full.
void write(const juce::String& target, const juce::String& name, const std::string& bytes)
{
    write(target, name, bytes.data(), bytes.size());
}

void measurementFiles()
{
    MeasurementFile::Details details;
    details.product = "VESSIK Quarvel v.1.0.36";
    // juce::Time counts months from 0, so the 2 is March.
    details.measuredAt = juce::Time(2026, 2, 12, 18, 4, 31);
    details.speaker = "left";
    details.devices = "USB Audio CODEC";
    details.averagedBlocks = 12;
    details.suggestion = "80 Hz, Q 6, depth 4";
    MeasurementFile::Curve curve;
    // Steps of 44100 / 16384, about 2.69 Hz, starting one step above zero, since 0 Hz would be no
    // usable point. The last of the 193 points lies near 519.5 Hz.
    for (double f = 44100.0 / 16384.0; f <= 520.0; f += 44100.0 / 16384.0)
    {
        curve.frequencies.add(f);
        curve.levels.add(6.0 * std::sin(f / 37.0) - 0.01 * f);
    }
    const auto saved = MeasurementFile::toText(details, curve).toStdString();
    write("measurement_file", "saved.txt", saved);
    // The cut is made by byte count, so it may fall in the middle of a line or a number.
    write("measurement_file", "saved-cut.txt", saved.substr(0, saved.size() / 3));

    std::string rew = "* Measurement data measured by REW V5.20\n* Source: Microphone\n*\n"
                      "* Freq(Hz) SPL(dB) Phase(degrees)\n";
    std::string commas = "Frequency;Level\r\n";
    std::string crOnly = "Freq(Hz)\tdB\r";
    // Every eighth point is enough here: 25 rows from the 193 points. The same rows go into three
    // layouts that differ in separator, decimal sign and line end.
    for (int i = 0; i < curve.frequencies.size(); i += 8)
    {
        const auto f = curve.frequencies[i], db = curve.levels[i];
        // Adding 70 turns levels around zero into the range of sound pressure levels. The phase is
        // filler that stays between -90 and 89.
        rew += MeasurementFile::number(f, 3).toStdString() + " " + MeasurementFile::number(70.0 + db, 2).toStdString()
               + " " + std::to_string(i % 180 - 90) + "\n";
        commas += MeasurementFile::number(f, 2).replaceCharacter('.', ',').toStdString() + ";"
                  + MeasurementFile::number(db, 1).replaceCharacter('.', ',').toStdString() + "\r\n";
        crOnly += MeasurementFile::number(f, 1).toStdString() + "\t" + MeasurementFile::number(db, 1).toStdString() + "\r";
    }
    write("measurement_file", "rew-export.txt", rew);
    write("measurement_file", "decimal-commas.csv", commas);
    write("measurement_file", "cr-line-ends.txt", crOnly);
    // Mixes commas and semicolons, with and without spaces beside them, in one file.
    write("measurement_file", "csv.csv", "freq,level\n30,1\n60,2\n90, 3\n120;4\n240 ;5\n");
    // Two-byte characters, low byte first, with no byte order mark. The length 10 is given because
    // the text is full of NULs, and the literal is split so that a digit after \0 is not read as
    // part of the octal escape.
    write("measurement_file", "utf16.txt", std::string("2\0" "0\0 \0" "1\0\n\0", 10));
}

// A calibration as the program keeps it.
void micCalibrations()
{
    MicCalibration c;
    c.sensitivity = "Sens Factor =-.7780dB";
    // Growing by half each time gives 19 frequencies, from 10 Hz to about 14.8 kHz.
    for (double f = 10.0; f <= 20000.0; f *= 1.5)
    {
        c.frequencies.add(f);
        // Subtracting a third gives values with no short decimal form. That exercises the digits
        // toText() keeps, as the calibration target expects exactly equal numbers after a round
        // trip.
        c.deviationsDb.add(3.0 * std::sin(std::log(f)) - 1.0 / 3.0);
    }
    write("mic_calibration", "kept.txt", c.toText().toStdString());
}

void settingsFiles()
{
    // A fresh folder keeps an existing settings file out of the seed and makes the deletion at the
    // end harmless to other data.
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("quarvel-seeds", {});
    folder.createDirectory();
    const auto file = folder.getChildFile("VESSIK Quarvel.settings");
    {
        // The inner scope ends this object before the file is read back, because a JUCE
        // PropertiesFile may hold changes until it is destroyed.
        UserSettings settings(file);
        SAudioRoute route;
        route.hostApi = "ALSA";
        route.outputDevice = "USB Audio CODEC: - (hw:1,0)";
        route.inputDevice = "Scarlett 2i2 \xc3\xa9 (hw:2,0)";
        route.leftOutput = 3;
        route.rightOutput = 4;
        route.inputChannel = 2;
        settings.setAudioRoute(route);
        settings.getPropertiesFile()->setValue("window.bounds", "120 80 1024 680");
    }
    juce::MemoryBlock saved;
    file.loadFileAsData(saved);
    write("settings", "saved.settings", saved.getData(), saved.getSize());
    write("settings", "cut.settings", saved.getData(), saved.getSize() / 2);
    // Searches for the quoted numbers 3 and 4, so it depends on the output channels set above.
    // Change those and this line has to follow, or the seed no longer holds the bad channels.
    auto text = saved.toString().replace("\"3\"", "\"999\"").replace("\"4\"", "\"-4\"");
    write("settings", "bad-channels.settings", text.toRawUTF8(), text.getNumBytesAsUTF8());
    write("settings", "binary.settings", std::string("\x1f\x8b\x08\0\0\0\0\0\0\3\xff\xff\0\0\0", 15));
    folder.deleteRecursively();
}

void workerRequests()
{
    // Joins the arguments with NULs, which cannot occur inside a command-line argument. The last
    // separator is taken off, as it would otherwise look like one more, empty argument.
    const auto save = [](const char* name, const AudioWorkerRequest& request) {
        std::string bytes;
        for (const auto& a : request.toArguments())
            bytes += a.toStdString() + '\0';
        bytes.pop_back();
        write("worker_request", name, bytes);
    };
    AudioWorkerRequest noise;
    noise.parentPid = 4242;
    save("noise-run", noise);
    AudioWorkerRequest held = noise;
    held.keepPlaying = true;
    save("held-noise-run", held);

    AudioWorkerRequest measurement;
    measurement.parentPid = 4242;
    measurement.playOnly = false;
    measurement.blocks = 12;
    measurement.durationMs = 11000;
    measurement.channel = 1;
    measurement.route.hostApi = "ALSA";
    measurement.route.outputDevice = "USB Audio CODEC: - (hw:1,0)";
    // Accented letters, a space and a percent sign test how a device name travels through the
    // arguments.
    measurement.route.inputDevice = "Micro \xc3\xa9t\xc3\xa9 100%";
    measurement.route.leftOutput = 3;
    measurement.route.rightOutput = 4;
    save("measurement", measurement);

    AudioWorkerRequest list;
    list.parentPid = 4242;
    list.task = AudioWorkerRequest::Task::ListDevices;
    save("list-devices", list);

    // Copied from the measurement to keep its route and channel; the task, the metering and the
    // block count are what change.
    AudioWorkerRequest level = measurement;
    level.task = AudioWorkerRequest::Task::CheckLevel;
    level.meterInput = true;
    level.blocks = CMeasureAudio::kEveryBlock;
    save("check-level", level);
}

/** What the writer sends, as the reader gets it: the first byte is the fuzz target's piece size. */
void workerReplies()
{
    // The writer needs a file descriptor, so a temporary file takes the place of the pipe. Writing
    // moves the shared file position to the end, hence the rewind before reading.
    const auto record = [](const char* name, std::uint8_t piece, const auto& writeRecords) {
        FILE* scratch = std::tmpfile();
        AudioWorkerReplyWriter writer(fileno(scratch));
        writeRecords(writer);
        // A piece size of 0 makes the fuzz target feed the whole stream at once; 7 feeds it seven
        // bytes at a time.
        std::string bytes(1, static_cast<char>(piece));
        std::rewind(scratch);
        // c has to be an int: in a char, a 0xff byte could not be told from EOF.
        for (int c; (c = std::fgetc(scratch)) != EOF;)
            bytes += static_cast<char>(c);
        std::fclose(scratch);
        write("worker_reply", name, bytes);
    };
    record("measurement", 0, [](AudioWorkerReplyWriter& w) {
        w.logLine("Output: USB Audio CODEC, input: USB Audio CODEC");
        w.value("blocks", 12);
        w.value("clipped", 0);
        std::vector<float> spectrum(64);
        for (size_t i = 0; i < spectrum.size(); ++i)
            spectrum[i] = -20.0f + 0.25f * static_cast<float>(i);
        w.spectrum(spectrum);
        w.result(0);
    });
    record("noise-run-in-pieces", 7, [](AudioWorkerReplyWriter& w) {
        InputLevelReading level;
        level.seconds = 0.1;
        level.rms = 0.0123;
        level.peak = 0.25;
        w.inputLevel(level);
        // The same reading is reused, so seconds and rms carry over and only the full-scale count
        // and the peak differ.
        level.fullScaleSamples = 3;
        level.peak = 1.0;
        w.inputLevel(level);
        InputLevelReading none;
        none.inputAvailable = false;
        w.inputLevel(none);
        w.result(0);
    });
    record("device-list", 0, [](AudioWorkerReplyWriter& w) {
        CAudioDeviceList list;
        CAudioDeviceList::HostApi alsa;
        alsa.name = "ALSA";
        alsa.isDefault = true;
        alsa.outputs = { { "USB Audio CODEC: - (hw:1,0)", 2 }, { "default", 32 } };
        alsa.inputs = { { "USB Audio CODEC: - (hw:1,0)", 1 } };
        alsa.defaultOutput = "default";
        list.hostApis = { alsa };
        for (const auto& line : list.ToLines())
            w.text(line);
        w.result(0);
    });
    record("failed", 1, [](AudioWorkerReplyWriter& w) {
        w.logLine("Could not open the output device");
        w.result(1);
    });
    record("power", 5, [](AudioWorkerReplyWriter& w) {
        SMeasuredPower power;
        for (int i = 0; i < SMeasurementGrid::kPowerLines; ++i)
            power.averaged.push_back(1.0 / (1.0 + i));
        // Two blocks, to agree with the "blocks" value sent before them; each is the averaged
        // curve narrowed to float.
        power.blocks.assign(2, std::vector<float>(power.averaged.begin(), power.averaged.end()));
        w.value("blocks", 2);
        w.power(power);
        w.result(0);
    });
    // Ends without the result record that closes the other replies, so the reader meets a stream
    // that stops early.
    record("cut-in-spectrum", 0, [](AudioWorkerReplyWriter& w) {
        w.value("blocks", 1);
        w.spectrum(std::vector<float>(8, 1.5f));
    });
}

void pictures(const juce::File& resources)
{
    juce::Array<juce::File> pngs;
    for (const auto& f : resources.findChildFiles(juce::File::findFiles, true, "*.png"))
        if (f.getSize() < 1024)
            pngs.add(f);
    // Sorted by size so that the first four are the smallest and index 0 is the one to damage.
    std::sort(pngs.begin(), pngs.end(), [](const juce::File& a, const juce::File& b) { return a.getSize() < b.getSize(); });
    for (int i = 0; i < juce::jmin(4, pngs.size()); ++i)
    {
        juce::MemoryBlock png;
        pngs[i].loadFileAsData(png);
        // The parent folder's name goes in front because pictures in different folders may share a
        // file name.
        write("picture", pngs[i].getParentDirectory().getFileName() + "-" + pngs[i].getFileName(), png.getData(), png.getSize());
        if (i > 0)
            continue;
        // Damaged copies of the smallest: cut short, a flipped byte in the compressed data.
        write("picture", "cut.png", png.getData(), png.getSize() - 20);
        // Works on a copy, leaving the loaded picture as it was. In a PNG whose last data chunk
        // comes right before the 12-byte end chunk, the final 16 bytes are that chunk and the
        // data's checksum, so 30 from the end falls before the checksum.
        juce::MemoryBlock flipped(png);
        static_cast<std::uint8_t*>(flipped.getData())[png.getSize() - 30] ^= 0x5a;
        write("picture", "flipped.png", flipped.getData(), flipped.getSize());
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <corpus folder> <resources folder>\n", argv[0]);
        return 2;
    }
    // getChildFile also accepts an absolute path, so both arguments may be given either way.
    corpus = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    measurementFiles();
    micCalibrations();
    settingsFiles();
    workerRequests();
    workerReplies();
    pictures(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    return 0;
}
