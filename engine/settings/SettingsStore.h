#pragma once
// The per-user settings store: sections of named integer and string values, read with the key's default
// and written back. Backed by QSettings("Orrindale", "Vantorel"): the registry on Windows, an INI file
// under the XDG config folder on Linux. Only the keys of SettingsKeys.h are read or written through it.
#include "engine/settings/SettingsKeys.h"
#include "imaging/Status.h"

#include <QSettings>
#include <QString>
#include <memory>

class CSettingsStore {
public:
    // The program's own profile.
    CSettingsStore();
    // A profile in an INI file of its own (tools and tests).
    explicit CSettingsStore(const QString& iniFile);
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // The stored value, or the default when it is missing, not a whole number or outside the key's range.
    int Read(const CIntSetting& setting) const;
    // The stored value, or the default when it is missing or breaks the key's rule.
    QString Read(const CStringSetting& setting) const;
    bool ReadBool(const CIntSetting& setting) const { return Read(setting) != 0; }

    // Stored bytes, or empty when missing, not bytes or longer than the key allows.
    QByteArray Read(const CBlobSetting& setting) const;
    void Write(const CBlobSetting& setting, const QByteArray& value);

    void Write(const CIntSetting& setting, int value);
    void Write(const CStringSetting& setting, const QString& value);
    void WriteBool(const CIntSetting& setting, bool value) { Write(setting, value ? 1 : 0); }

    // Flushes to the backing store; reports a store that cannot be written.
    CStatus Sync();

    // The checks Read applies, usable on values from other sources (dialogs, command lines).
    static bool IsValid(const CIntSetting& setting, int value);
    static bool IsValid(const CStringSetting& setting, const QString& value);

private:
    static QString FullKey(const char* section, const char* key);
    std::unique_ptr<QSettings> m_settings;
};
