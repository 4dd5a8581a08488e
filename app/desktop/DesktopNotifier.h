#pragma once
// Desktop notifications through the freedesktop notification service (org.freedesktop.Notifications on
// the session bus). Nothing is sent where no such service runs or can be started: a desktop without one
// simply shows nothing, and the program never waits for an answer.
#include <QDBusConnection>
#include <QString>
#include <optional>

class CDesktopNotifier {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    // The user's session bus, reached only when a notification is due (a program that never notifies
    // never talks to the bus) ...
    CDesktopNotifier() = default;
    // ... or another bus (a private one in tests).
    explicit CDesktopNotifier(const QDBusConnection& bus);

    // Whether the bus holds a notification service now or can start one on demand.
    bool ServiceAvailable() const;
    // Sends one notification (summary line, body text) under the program's icon and desktop entry;
    // true when it was handed to the bus.
    bool Notify(const QString& summary, const QString& body) const;

private:
    QDBusConnection Bus() const;

    std::optional<QDBusConnection> m_bus;
};
