#include "engine/core/UserDiffData.h"

#include "engine/core/PathHelpers.h"
#include "imaging/contract/NeuralContract.h"
#include "imaging/contract/UserFolders.h"
#include "imaging/contract/WorkFiles.h"

#include <QDir>
#include <QFile>

using namespace PathHelpers;

CUserDiffData::CUserDiffData(const QString& appFolder, const QString& subFolder)
    : m_appFolder(appFolder), m_subFolder(subFolder)
{
    if (m_subFolder.endsWith(Separator()))
        m_subFolder.chop(1);
    // Created private: the raw files in it are copies of the user's pictures.
    MakeWorkFolderPrivate(QFile::encodeName(FolderPath()).toStdString());
}

CUserDiffData CUserDiffData::WorkFolder()
{
    return CUserDiffData(QString::fromUtf8(NeuralContract::kAppFolder), QString::fromUtf8(NeuralContract::kWorkFolder));
}

CUserDiffData CUserDiffData::InputFolder()
{
    return CUserDiffData(QString::fromUtf8(NeuralContract::kAppFolder), QString::fromUtf8(NeuralContract::kInputFolder));
}

QString CUserDiffData::ResultNameFor(const QString& inputName)
{
    return QString::fromStdString(ResultPathFor(inputName.toStdString()).string());
}

QString CUserDiffData::BaseFolder() const
{
    if (m_base.isEmpty()) {
        const std::filesystem::path docs = UserFolders::Documents();
        m_base = docs.empty() ? QDir::homePath()
                              : QDir::toNativeSeparators(QString::fromStdString(docs.string()));
    }
    return m_base;
}

QString CUserDiffData::FolderPath() const
{
    QString base = BaseFolder();
    if (base.endsWith(Separator()) && base.size() > 1)
        base.chop(1);
    QString folder = base + Separator() + m_appFolder;
    if (!m_subFolder.isEmpty())
        folder += Separator() + m_subFolder;
    return folder;
}

QString CUserDiffData::FilePath(const QString& name) const
{
    return FolderPath() + Separator() + FileNameOf(name);
}
