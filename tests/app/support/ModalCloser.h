#pragma once
// Answers the next modal window (a message box or dialog) as a person would: remembers its text and
// closes it, so code that runs a modal loop can be tested without a hand on the mouse.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

struct ModalCloser {
    QStringList texts;  // the labels of every modal window closed so far
    int closed = 0;

    // Polls for modal windows every 20 ms until stopped (the object's lifetime).
    ModalCloser()
    {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            QString text;
            for (QLabel* label : modal->findChildren<QLabel*>())
                text += label->text() + QLatin1Char('\n');
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                text += box->text();
            texts.append(text);
            ++closed;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(1);  // the first button: OK
            else
                modal->close();
        });
        timer->start(20);
    }
    std::unique_ptr<QTimer> timer;
};
