// The main of every test program that brings none of its own: a QCoreApplication, so that timers,
// network replies and coroutines have an event loop to run on.

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
