#pragma once

#include "web/engine.h"

#include <QApplication>
#include <QTest>

// QTEST_MAIN, with the program's own start-up.
#define LINDAVO_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        const std::unique_ptr<QApplication> app = Engine::Start(argc, argv);                       \
        if (!app)                                                                                  \
            return 1;                                                                              \
        app->setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
