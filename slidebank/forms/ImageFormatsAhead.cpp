#include "forms/ImageFormatsAhead.h"

#include <QImageReader>

#include <system_error>

ImageFormatsAhead::ImageFormatsAhead() {
    try {
        // Asking what can be read loads every plug-in to ask it.
        thread_ = std::thread([] { QImageReader::supportedImageFormats(); });
    } catch (const std::system_error&) {
        // No thread to be had: the first image read loads them, as before.
    }
}

ImageFormatsAhead::~ImageFormatsAhead() {
    if (thread_.joinable())
        thread_.join();
}
