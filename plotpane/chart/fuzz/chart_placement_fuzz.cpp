// The chart window's placement and the manual axis limits from outside: the
// first line is a typed limit, the rest a "LastSession.ini". The placement
// reads (missing or bad keys give the defaults), stays on the work area once
// kept there, and reads back as written; a limit that reads as a finite
// number reads back from both of its texts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "chart_placement.h"
#include "testsupport/fuzz_folder.h"

namespace {

const std::string& Folder() {
    return testsupport::FuzzProcessFolder("placement");
}

bool Close(double a, double b, double relative) {
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

void CheckLimit(const std::string& text) {
    const auto value = chart::ParseScaleValue(text);
    if (!value || !std::isfinite(*value))
        return;
    const auto general = chart::ParseScaleValue(chart::FormatGeneral(*value));
    const auto scale = chart::ParseScaleValue(chart::FormatScaleValue(*value));
    if (!general || !Close(*general, *value, 1e-14))
        std::abort();
    // Four significant digits, and numbers below the smallest normal one
    // keep fewer.
    if (!scale || (std::fabs(*value) > 1e-300 && !Close(*scale, *value, 1e-3)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    CheckLimit(input.substr(0, lineEnd));
    const std::string path = Folder() + "/LastSession";
    {
        std::ofstream out(path + ".ini", std::ios::binary | std::ios::trunc);
        if (lineEnd != std::string::npos)
            out << input.substr(lineEnd + 1);
    }
    const auto placement = chart::ReadPlacement(path);
    if (!placement)
        std::abort();
    const chart::WorkArea area{0, 0, 1600, 1000};
    int top = placement->top;
    int left = placement->left;
    chart::KeepOnScreen(area, top, left);
    if (top < area.top || top > area.bottom - 100 || left < area.left || left > area.right - 100)
        std::abort();
    chart::WritePlacement(path, *placement);
    const auto again = chart::ReadPlacement(path);
    if (!again || again->top != placement->top || again->left != placement->left ||
        again->height != placement->height || again->width != placement->width)
        std::abort();
    return 0;
}
