#include "browser/loader/ThumbnailLoader.h"

#include "browser/loader/ThumbnailRing.h"

CThumbnailLoader::CThumbnailLoader(CThumbnailRing& ring, DecodeFn decode, QObject* parent)
    : QObject(parent), m_ring(ring), m_decode(decode ? std::move(decode) : DecodeFn(&ThumbnailDecode::Decode))
{
}

CThumbnailLoader::~CThumbnailLoader()
{
    Stop();
}

void CThumbnailLoader::Work()
{
    while (!StopRequested()) {
        auto work = m_ring.Take();
        if (!work) {
            m_ring.WaitForWork(100);
            continue;
        }
        ThumbnailDecode::Result r = m_decode(work->path, work->box);
        if (StopRequested())
            break;
        emit thumbnailReady(work->slot, work->serial, r.image);
    }
}
