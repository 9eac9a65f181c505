/*
 * Converts numbers to text and back independently of the locale, so the decimal separator is a
 * point both ways. The readers accept a text only as a whole and within inclusive bounds, and
 * leave out unchanged on refusal.
 */
#include "audio/WorkerNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

bool WorkerNumbers::readInt(const std::string& text, int low, int high, int& out)
{
    long long value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // For "12x" parsing succeeds with 12 but stops at the x, so stop != end refuses it.
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool WorkerNumbers::readDouble(const std::string& text, double low, double high, double& out)
{
    double value = 0.0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars also parses "nan", and NaN would pass both range comparisons, hence isfinite.
    if (text.empty() || error != std::errc() || stop != end || ! std::isfinite(value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

std::string WorkerNumbers::write(double value)
{
    char text[64];
    const auto [stop, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, stop) : std::string("nan");
}
