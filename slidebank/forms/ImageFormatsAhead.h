// The image-format plug-ins, loaded on a thread of their own while the main
// window is built. Qt loads every one of them the first time any image is
// read, the style's standard icons included, and the tool bar's first icons
// are read before the window first shows: loaded here first, that read finds
// them ready, or waits only for what is left of the loading.
#pragma once

#include <thread>

class ImageFormatsAhead {
public:
    // Once the application object exists.
    ImageFormatsAhead();
    // Waits for the thread.
    ~ImageFormatsAhead();
    ImageFormatsAhead(const ImageFormatsAhead&) = delete;
    ImageFormatsAhead& operator=(const ImageFormatsAhead&) = delete;

private:
    std::thread thread_;
};
