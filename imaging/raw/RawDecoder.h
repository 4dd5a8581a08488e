#pragma once
// Camera RAW decoding through LibRaw with dcraw-compatible options: a full decode to an upright 8-bit RGB
// picture (the program's own 8-bit conversion: white level from the histogram, the decoder's gamma
// curve), and the extraction of the camera's embedded JPEG preview. Both entry points are serialised by
// one lock: at most one runs at a time in the process.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

class CISImageEx;

struct CRawBufferFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using CRawBuffer = std::unique_ptr<uint8_t[], CRawBufferFree>;

// width × height × 3 bytes, 8-bit RGB, rows top first, packed, already upright; null on failure (the
// outputs are then left unset). path is UTF-8.
CRawBuffer DecodeRaw(const std::string& path, int& width, int& height);

// 1 when the file's embedded preview is a JPEG stream and has been written to outputPath, else 0.
int ExtractRawThumbnail(const std::string& path, const std::string& outputPath);

// DecodeRaw into a 24-bit picture (Create, then a byte copy): 0, or IS_CODEC_DECODE / IS_ERR_ALLOC.
unsigned DecodeRawInto(const std::u16string& path, CISImageEx& picture);
