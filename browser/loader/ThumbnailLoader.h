#pragma once
// The grid's loader thread: walks the ring for wanted, unloaded slots, decodes each with the plain
// thumbnail decoder and hands the picture to the window's thread through a queued signal; the window
// publishes it into the ring (which drops it when the slot was reassigned meanwhile). After a walk
// that found nothing it waits up to 100 ms for new work.
#include "browser/loader/ThumbnailDecode.h"
#include "engine/core/Thread.h"

#include <QImage>
#include <QObject>
#include <functional>

class CThumbnailRing;

class CThumbnailLoader : public QObject, public CThread {
    Q_OBJECT
public:
    using DecodeFn = std::function<ThumbnailDecode::Result(const QString& path, QSize box)>;

    // `ring` outlives the loader. `decode` defaults to ThumbnailDecode::Decode.
    explicit CThumbnailLoader(CThumbnailRing& ring, DecodeFn decode = {}, QObject* parent = nullptr);
    ~CThumbnailLoader() override;

signals:
    // Emitted on the loader thread; connect with a queued connection.
    void thumbnailReady(int slot, quint64 serial, const QImage& image);

protected:
    void Work() override;

private:
    CThumbnailRing& m_ring;
    DecodeFn m_decode;
};
