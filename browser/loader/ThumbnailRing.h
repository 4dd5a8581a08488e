#pragma once
// The grid's thumbnail cache: a fixed ring of 200 slots, recycled oldest first. The window's thread
// assigns slots while painting and marks the ones on screen as wanted; the loader thread takes wanted,
// unloaded slots (last slot first) and hands back decoded pictures, which are accepted only while the
// slot still holds the same assignment: every reassignment or clearing bumps the slot's serial, so a
// picture decoded for an old path never lands in a recycled slot. One mutex guards the table.
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <array>
#include <optional>

class CThumbnailRing {
public:
    static constexpr int kSlots = 200;

    struct Work {
        int slot = -1;
        quint64 serial = 0;
        QString path;
        QSize box;
    };

    // ---- window thread -------------------------------------------------------------------------------
    // The slot holding `path`, or −1.
    int Find(const QString& path) const;
    // The slot holding `path` marked wanted; otherwise the slot at the ring cursor takes the path
    // (loaded cleared, wanted set) and the cursor advances.
    int Assign(const QString& path);
    void MarkWanted(int slot);
    void ClearWanted();
    // Empties every slot (listing a folder); the cursor keeps its place.
    void ClearAll();
    // Stores a decoded picture when the slot still holds the assignment `serial`. True when stored.
    bool Publish(int slot, quint64 serial, const QImage& image);
    bool IsLoaded(int slot) const;
    QImage Thumbnail(int slot) const;
    QString SlotPath(int slot) const;
    int Cursor() const;
    void SetBox(QSize box);
    // Bytes held by the stored pictures.
    qint64 HeldBytes() const;
    // Wakes the loader when new work appeared.
    void Wake();

    // ---- loader thread -------------------------------------------------------------------------------
    // The highest wanted, unloaded slot not yet taken for its current assignment; taken slots are not
    // offered again until they are reassigned.
    std::optional<Work> Take();
    // Waits up to `ms` for Wake().
    void WaitForWork(int ms);

private:
    struct Slot {
        QString path;
        QImage thumbnail;
        bool loaded = false;
        bool wanted = false;
        quint64 serial = 0;
        quint64 taken = ~quint64(0);
    };
    void Reset(Slot& s);

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    std::array<Slot, kSlots> m_slots;
    quint64 m_nextSerial = 1;
    int m_cursor = 0;
    QSize m_box{100, 100};
};
