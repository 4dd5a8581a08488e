#pragma once
// A small camera RAW file made with libtiff: a DNG whose first IFD holds a 16-bit Bayer picture (RGGB,
// the given sensor size and orientation) and whose next IFD holds an embedded JPEG preview as one strip.
// Used by the RAW tests and by the benchmarks that need RAW files.
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dng_fixture {

// Writes a DNG: IFD 0 holds the CFA picture (RGGB, 16 bits, orientation `orientation`), the next IFD the
// JPEG preview as one strip.
inline bool WriteDng(const std::string& path, int orientation, const std::vector<uint8_t>& previewJpeg, unsigned pw,
                     unsigned ph, unsigned sensorW = 64, unsigned sensorH = 48)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const uint8_t version[4] = {1, 4, 0, 0};
    const uint16_t repeat[2] = {2, 2};
    const uint8_t pattern[4] = {0, 1, 1, 2};
    const float matrix[9] = {1.0f, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f};
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    const uint32_t white = 65535;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, sensorW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, sensorH);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_MAKE, "Amplior");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Sensor");
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Amplior Test Sensor");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, sensorH);
    std::vector<uint16_t> row(sensorW);
    for (unsigned y = 0; y < sensorH; ++y) {
        for (unsigned x = 0; x < sensorW; ++x)
            row[x] = uint16_t(2000 + x * 500 + y * 300 + ((x + y) % 2) * 4000);
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
            TIFFClose(tif);
            return false;
        }
    }
    if (!TIFFWriteDirectory(tif)) {
        TIFFClose(tif);
        return false;
    }
    if (!previewJpeg.empty()) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, pw);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, ph);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, ph);
        if (TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(previewJpeg.data()), tmsize_t(previewJpeg.size())) < 0) {
            TIFFClose(tif);
            return false;
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

}  // namespace dng_fixture
