#pragma once
// The content reframe on pictures: the tool's display picture and Apply on the document picture.
#include "engine/reframe/ReframeWarp.h"
#include "imaging/CISImageEx.h"

// A reframe as a front end asks for it: the new frame's size and the subject lines.
struct CReframeRequest {
    CReframeParams params;
    int width = 0;
    int height = 0;
};

// The display picture: `source` resampled to frameWidth × frameHeight (mode 17), then warped. 24-bit
// pictures only (the document's depth); returns the container's result code and leaves `display` as it
// was on failure.
unsigned RenderReframe(const CISImageEx& source, int frameWidth, int frameHeight, const CReframeParams& params,
                       CWarpMode mode, CISImageEx& display);

// Apply on the document picture: resampled to ReframeApplySize (mode 17) and warped in smooth mode. The
// picture is replaced only when everything succeeded.
unsigned ApplyReframe(CISImageEx& picture, int displayWidth, int displayHeight, int sourceWidth, int sourceHeight,
                      const CReframeParams& params);
