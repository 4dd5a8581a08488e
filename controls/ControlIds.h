#pragma once
// Control ids and dialog-group starts of the child widgets of a dialog, kept as widget properties so
// that standard Qt widgets and the dark controls carry them alike.
#include <QVariant>
#include <QWidget>

namespace ControlIds {

inline int Of(const QWidget* w)
{
    const QVariant v = w ? w->property("amplior_ctrl_id") : QVariant();
    return v.isValid() ? v.toInt() : -1;
}
inline void Set(QWidget* w, int id) { w->setProperty("amplior_ctrl_id", id); }

// A control that starts a dialog group (the radio groups end at the next group start).
inline bool IsGroupStart(const QWidget* w) { return w->property("amplior_group").toBool(); }
inline void SetGroupStart(QWidget* w, bool start) { w->setProperty("amplior_group", start); }

// Buttons the dialog draws itself: never converted into dark buttons.
inline bool IsOwnerDraw(const QWidget* w) { return w->property("amplior_owner_draw").toBool(); }
inline void SetOwnerDraw(QWidget* w, bool ownerDraw) { w->setProperty("amplior_owner_draw", ownerDraw); }

}  // namespace ControlIds
