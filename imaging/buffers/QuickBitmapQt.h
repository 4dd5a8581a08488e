#pragma once
// For Qt users only (the imaging library itself has no Qt): hands a CQuickBitmap or any pixel view to
// painting as a QImage. The result is a top-down deep copy, so it stays valid after the bitmap changes.
#include "imaging/buffers/QuickBitmap.h"

#include <QImage>

#include <cstring>

inline QImage PixelViewToQImage(const CPixelView& v)
{
    if (!v.Valid())
        return {};
    QImage::Format fmt = QImage::Format_RGB32;
    switch (v.format) {
    case EPixelFormat::Gray8: fmt = QImage::Format_Grayscale8; break;
    case EPixelFormat::RGB24: fmt = QImage::Format_RGB888; break;
    case EPixelFormat::RGBA32: fmt = QImage::Format_RGBA8888; break;
    case EPixelFormat::BGRA32: fmt = QImage::Format_RGB32; break;
    }
    QImage out(v.width, v.height, fmt);
    if (out.isNull())
        return {};
    const size_t rowBytes = size_t(v.width) * size_t(BytesPerPixel(v.format));
    for (int y = 0; y < v.height; ++y)
        std::memcpy(out.scanLine(y), v.Row(y), rowBytes);
    return out;
}

inline QImage QuickBitmapToQImage(const CQuickBitmap& bitmap)
{
    return PixelViewToQImage(bitmap.View());
}
