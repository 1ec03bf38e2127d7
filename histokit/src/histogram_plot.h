// One or two histogram records drawn as curves into a device context sized
// to a window: plain (curves only, client area) or labelled (axes, ticks
// and texts in a margin, window rectangle).
#pragma once

#include "histokit/histokit.h"
#include "platform/gdi.h"

namespace histokit {

enum class PlotKind { Plain, Labelled };

// 1 after drawing; 0 when the first record (or a second one that has a
// block) holds no usable counts, before anything is normalised or drawn.
int PlotHistogram(PlotKind kind, HWND window, HDC dc, HC_HistoData& first, HC_HistoData* second);

} // namespace histokit
