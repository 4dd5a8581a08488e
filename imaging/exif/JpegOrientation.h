#pragma once
// CJpegOrientation: the EXIF orientation tag (0x0112) of a JPEG file, read by a narrow parser of its own
// without decoding the picture. Only files whose first segment after the start-of-image marker is the
// EXIF APP1 segment are read, and only the first image file directory is scanned.
#include <cstdio>
#include <string>
#include <vector>

class CJpegOrientation {
public:
    CJpegOrientation();
    virtual ~CJpegOrientation();
    CJpegOrientation(const CJpegOrientation&) = delete;
    CJpegOrientation& operator=(const CJpegOrientation&) = delete;

    // The orientation 1 to 8, or 0 when the file has no readable orientation.
    int GetOrientation(const std::u16string& path);
    int GetOrientation(const std::string& utf8Path);

private:
    int ReadByte();
    int ReadWord(); // big-endian
    void Close();

    std::FILE* m_file = nullptr;
    std::vector<unsigned char> m_buffer; // 65,536 bytes: the rest of the APP1 segment
    bool m_eof = false;
};
