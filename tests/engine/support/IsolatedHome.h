#pragma once
// Points HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a fresh temporary folder for the lifetime of the
// object, so tests that start processes, write settings or use the working folder never meet another test
// run (ctest runs several at once) or the developer's own files. The previous values come back afterwards.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <array>

class CIsolatedHome {
public:
    CIsolatedHome()
    {
        for (size_t i = 0; i < kNames.size(); ++i) {
            m_had[i] = qEnvironmentVariableIsSet(kNames[i]);
            m_old[i] = qgetenv(kNames[i]);
        }
        QDir root(m_dir.path());
        root.mkpath("home/.config");
        root.mkpath("runtime");
        QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", root.filePath("home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", root.filePath("home/.config").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", root.filePath("runtime").toLocal8Bit());
    }
    ~CIsolatedHome()
    {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (m_had[i])
                qputenv(kNames[i], m_old[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    CIsolatedHome(const CIsolatedHome&) = delete;
    CIsolatedHome& operator=(const CIsolatedHome&) = delete;

    QString Root() const { return m_dir.path(); }
    QString Home() const { return m_dir.filePath("home"); }

private:
    static constexpr std::array<const char*, 3> kNames{"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
    QTemporaryDir m_dir;
    std::array<bool, 3> m_had{};
    std::array<QByteArray, 3> m_old{};
};
