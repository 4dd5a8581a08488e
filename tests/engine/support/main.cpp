// The engine's tests run inside a QCoreApplication: the bridge runner, the settings store and the
// document use Qt's event loop, processes and settings.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
