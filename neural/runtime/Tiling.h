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

// What a run asks of the tiling: the picture, the largest tile side wanted and the context the network
// needs around each tile.
struct CTilingRequest {
    int width = 0, height = 0;   // the picture
    int side = 0;                // largest tile side wanted, in picture pixels
    int overlap = 0;             // real picture pixels a tile reads beyond its own part, towards its neighbours
    int edge = 0;                // mirrored pixels a tile reads beyond the picture's edges
    int border = 0;              // input pixels the network loses on each side
    int align = 1;               // strided networks see the picture on a grid of this many pixels
    bool tune = false;           // prefer input sides oneDNN's Winograd kernel runs fast at (WinogradFriendly)
};

struct CTile {
    int x = 0, y = 0;         // first picture pixel the tile writes
    int ownX = 0, ownY = 0;   // where the part of the picture that only this tile covers begins
    int inX = 0, inY = 0;     // where the tile's network input starts (outside the picture: mirrored)
};

struct CTilePlan {
    int tileW = 0, tileH = 0;     // picture pixels a tile writes (fewer where a tile reaches past the picture)
    int inputW = 0, inputH = 0;   // network input of every tile, before the network's own alignment
    std::vector<CTile> tiles;     // row by row
};

// As few tiles as `side` allows, all of one size: a 512-pixel side under a 434-pixel limit becomes two
// tiles of 256, not two of 434 that overlap by 356. Tiles overlap by `overlap` picture pixels so no seam
// shows; at the picture's own edges a tile reads `edge` mirrored pixels instead (plus the network's
// border everywhere). With `tune`, a side cut into one tile reaches a fast size through up to six more
// mirrored pixels at its far edge (never beyond `overlap`; the same whatever the tiles, so the picture's
// edges look alike however it is cut), and tiles of longer sides grow by up to 15 pixels to such a size.
// A strided network's tiles start on its grid: the last ones reach past the picture instead of moving
// inward. Pure arithmetic: the same request always gives the same plan.
CTilePlan PlanTiles(const CTilingRequest& request);
