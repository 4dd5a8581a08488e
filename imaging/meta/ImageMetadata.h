#pragma once
// What travels with a picture besides its pixels so that a result stays faithful to its source: the
// embedded colour profile and the descriptive metadata (EXIF, IPTC, XMP). Filled when a JPEG, PNG or
// TIFF file is read, carried by copies and moves of the picture, written into JPEG and PNG files.
// Plain bytes only: the libraries that parse and write them stay inside imaging/meta.
#include <cstdint>
#include <string>
#include <vector>

struct CImageMetadata {
    // An ICC profile for red-green-blue data that Little CMS accepts; empty when the file had none or a
    // profile that could not be used.
    std::vector<uint8_t> iccProfile;
    // EXIF as a TIFF structure (byte-order mark first), as it follows "Exif\0\0" in a JPEG. Rebuilt from
    // the parsed tags, never the file's bytes: without the embedded thumbnail and the tags that describe
    // a TIFF file's own layout; orientation 1 when the picture was turned upright on reading.
    std::vector<uint8_t> exif;
    // IPTC records (rebuilt from the parsed records).
    std::vector<uint8_t> iptc;
    // The XMP packet as read.
    std::string xmp;

    bool Empty() const { return iccProfile.empty() && exif.empty() && iptc.empty() && xmp.empty(); }
    void Clear() { *this = CImageMetadata(); }
};
