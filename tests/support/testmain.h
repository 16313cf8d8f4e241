#pragma once

#include "toolkit/platform.h"

#include <QApplication>
#include <QTest>

// QTEST_MAIN, with the web engine prepared as the program prepares it.
#define LINDAVO_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Platform::PrepareWebEngine();                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
