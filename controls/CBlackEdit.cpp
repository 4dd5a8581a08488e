#include "controls/CBlackEdit.h"

#include "controls/BlackPalette.h"

#include <QKeyEvent>
#include <QPalette>

void ApplyBlackFieldLook(QWidget* w)
{
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, BlackPalette::Color(BlackPalette::kField));
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, BlackPalette::Color(BlackPalette::kFace));
    w->setPalette(pal);
}

CBlackEdit::CBlackEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    ApplyBlackFieldLook(this);
    setStyleSheet(QStringLiteral("CBlackEdit { background: rgb(203,208,218); color: black;"
                                 " border: 1px solid black; padding: 0 2px; }"
                                 "CBlackEdit:disabled { background: rgb(132,137,150); color: rgb(70,71,72); }"));
}

void CBlackEdit::AdoptFrom(const QLineEdit& original)
{
    setText(original.text());
    QRect g = original.geometry();
    g.setHeight(g.height() - 1);
    setGeometry(g);
    setEnabled(original.isEnabled());
    setMaxLength(original.maxLength());
    setEchoMode(original.echoMode());
    setValidator(original.validator());
    setAlignment(original.alignment());
    setToolTip(original.toolTip());
    if (original.isReadOnly())
        SetLocked(true);
}

void CBlackEdit::SetLocked(bool locked)
{
    m_locked = locked;
    setReadOnly(false);
    setCursor(locked ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void CBlackEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_locked) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CBlackEdit::mousePressEvent(QMouseEvent* event)
{
    if (m_locked) {
        event->ignore();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CBlackEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_locked) {
        event->ignore();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void CBlackEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (m_locked) {
        event->ignore();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void CBlackEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_locked)
        return;
    QLineEdit::inputMethodEvent(event);
}

void CBlackEdit::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_locked)
        return;
    QLineEdit::contextMenuEvent(event);
}
