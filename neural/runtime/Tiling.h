#pragma once
// How a picture is cut into tiles for a network: the network's geometry (scale, the border a network of
// unpadded convolutions eats, the reach of its receptive field) and the grid of equal tiles that cover
// the picture.
#include "imaging/Status.h"
#include "neural/runtime/Network.h"

#include <vector>

struct CNetGeometry {
    int scale = 1;      // output pixels per input pixel
    int border = 0;     // input pixels lost on each side (networks of unpadded convolutions)
    int radius = 0;     // input pixels that influence one output pixel, beyond the border
    bool global = false; // some layer sees the whole tile (global pooling)
};

CStatus AnalyseGeometry(const CNetwork& net, CNetGeometry& out);

// Where the input of each global pool lies relative to the network input: pool pixel j sits at input
// pixel offset + j / ratio (ratio = pool pixels per input pixel).
struct CPoolPlace {
    double ratio = 1.0;
    double offset = 0.0;
};
CStatus PlacePools(const CNetwork& net, std::vector<CPoolPlace>& out);

// Tiles of tileW x tileH (at most the picture's size) covering width x height; tiles at the right and
// bottom are moved inward so all have the same size.
struct CTileOrigin {
    int x = 0, y = 0;
    int ownX = 0, ownY = 0;   // where the part of the picture that only this tile covers begins
};
std::vector<CTileOrigin> MakeTileGrid(int width, int height, int tileW, int tileH);
