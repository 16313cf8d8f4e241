#pragma once

#include "web/engine.h"
#include "web/webprofile.h"

#include <QApplication>
#include <QTest>
#include <QWebEngineProfile>

// QTEST_MAIN, with the program's own start-up; a bare view gets the profile the main window
// configures before it shows a page.
#define LINDAVO_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        const std::unique_ptr<QApplication> app = Engine::Start(argc, argv);                       \
        if (!app)                                                                                  \
            return 1;                                                                              \
        app->setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        WebProfile::Configure(QWebEngineProfile::defaultProfile());                                \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
