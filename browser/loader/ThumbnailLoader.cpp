#include "browser/loader/ThumbnailLoader.h"

#include "browser/loader/ThumbnailRing.h"

CThumbnailLoader::CThumbnailLoader(CThumbnailRing& ring, DecodeFn decode, QObject* parent)
    : QObject(parent), m_ring(ring), m_decode(decode ? std::move(decode) : DecodeFn(&ThumbnailDecode::Decode))
{
}

CThumbnailLoader::~CThumbnailLoader()
{
    // Closing the browser must not wait for a decode that cannot be cancelled: the worker is let go and
    // drops that picture when it is done.
    StopOrLetGo();
}

void CThumbnailLoader::Work()
{
    // The worker's own copies: the loader (and its ring) may be gone while a decode runs.
    const std::shared_ptr<CShared> shared = Shared();
    const DecodeFn decode = m_decode;
    for (;;) {
        std::optional<CThumbnailRing::Work> work;
        {
            const CObjectUse use(shared);
            if (!use || shared->stop)
                return;
            work = m_ring.Take();
            if (!work) {
                m_ring.WaitForWork(100);
                continue;
            }
        }
        const ThumbnailDecode::Result r = decode(work->path, work->box);
        const CObjectUse use(shared);
        if (!use || shared->stop)
            return; // nobody wants this picture any more
        emit thumbnailReady(work->slot, work->serial, r.image);
    }
}
