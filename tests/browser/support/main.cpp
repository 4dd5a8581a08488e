// The browser tests run inside a QApplication: the controls are real widgets, shown on the offscreen
// platform and driven with Qt Test's mouse and key events.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Amplior"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
