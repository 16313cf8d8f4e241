#pragma once

#include "common/lingua.h"
#include "toolkit/platform.h"
#include "toolkit/webprofile.h"

#include <QApplication>
#include <QTest>
#include <QWebEngineProfile>

// QTEST_MAIN, with the web engine prepared and its profile configured as the program does it.
#define LINDAVO_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Platform::PrepareWebEngine();                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        Lingua::Imposta();                                                                         \
        WebProfile::Configure(QWebEngineProfile::defaultProfile());                                \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
